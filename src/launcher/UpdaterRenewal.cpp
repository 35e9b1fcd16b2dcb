#include "UpdaterRenewal.h"

#include "platform/DurableFiles.h"
#include "platform/FileAccess.h"
#include "platform/FileLock.h"
#include "platform/NoLinkFiles.h"
#include "shared/FileCopy.h"
#include "shared/LaunchIdentity.h"
#include "shared/RunLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <utility>

namespace {

const QString trialFolderName = QStringLiteral("updater-trial");
// The installation's lock may be held by an updater that downloads a release: the launcher then
// starts the updater in place rather than keep the user waiting.
constexpr qint64 installationWaitMs = 5000;
// Moved-aside files are named NAME.old~ followed by a unique part.
const QString movedAsideMark = QStringLiteral(".old");

// The files the system's loader looks for beside a program.
bool isLibrary(const QString& name)
{
#ifdef Q_OS_WIN
    return name.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive);
#else
    return name.endsWith(QStringLiteral(".so")) || name.contains(QStringLiteral(".so."));
#endif
}

// What an exit code of a program that could not start says, where the system tells.
QString startFailure(int exitCode)
{
    const auto status = static_cast<quint32>(exitCode);
    QString text = QStringLiteral("su prueba de arranque terminó con el código %1 (0x%2)")
                       .arg(exitCode)
                       .arg(status, 8, 16, QChar(u'0'));
    if (status == 0xC0000135U) {
        text += QStringLiteral(": le falta una biblioteca");
    } else if (status == 0xC0000139U) {
        text += QStringLiteral(": una biblioteca no es la que necesita");
    }
    return text;
}

} // namespace

TUpdaterRenewal::TUpdaterRenewal(const TLauncherPaths& paths, TTrustedDigest trustedDigest,
                                 std::chrono::milliseconds trialLimit)
    : fPaths(paths)
    , fTrustedDigest(std::move(trustedDigest))
    , fTrialLimit(trialLimit)
    , fSource(paths.repositoryPath + QDir::toNativeSeparators(updaterRepositoryFolder) +
              QDir::separator())
    , fTrial(paths.sharedPath + trialFolderName + QDir::separator())
{}

bool TUpdaterRenewal::run()
{
    removeMovedAside();
    if (!QFileInfo::exists(fSource + updaterExeName)) {
        return false;
    }
    QStringList names = QDir(fSource).entryList(QDir::Files, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& name) { return !isLibrary(name); }),
                names.end());
    // The program last: until it takes its place, the old one starts with what it had.
    names.append(updaterExeName);
    if (differingFiles(names).isEmpty()) {
        TRunLog::write(QStringLiteral("el actualizador de boot/shared ya es el del repositorio"));
        return true;
    }
    // Launchers of other sessions or users of this installation renew it too, and an updater
    // may be writing the repository: one at a time, and what another one renewed meanwhile
    // counts.
    const platform::FileLock installation((fPaths.rootPath + QStringLiteral("boot") +
                                           QDir::separator() + QStringLiteral("voltari.lock"))
                                              .toStdString(),
                                          static_cast<int>(installationWaitMs),
                                          platform::FileLock::Takers::Everyone);
    if (!installation.locked()) {
        TRunLog::write(QStringLiteral("el actualizador del repositorio no se copió a boot/shared: "
                                      "otro programa actualiza esta instalación"));
        return false;
    }
    const QStringList differing = differingFiles(names);
    if (differing.isEmpty()) {
        TRunLog::write(QStringLiteral("el actualizador de boot/shared ya es el del repositorio"));
        return true;
    }
    QString why;
    const bool renewed = layOutTrial(differing, why) && trialStarts(why) && switchOver(why);
    removeTrial();
    if (!renewed) {
        TRunLog::write(
            QStringLiteral("el actualizador del repositorio no se copió a boot/shared: ") + why);
        return false;
    }
    for (const Renewed& file : std::as_const(fRenewed)) {
        const QString digest =
            file.digest.algorithmName() + u' ' + QString::fromLatin1(file.digest.hex);
        TRunLog::write(
            file.name == updaterExeName
                ? QStringLiteral("actualizador copiado del repositorio a boot/shared (") + digest +
                      u')'
                : QStringLiteral("biblioteca del actualizador copiada del repositorio a "
                                 "boot/shared: ") +
                      file.name + QStringLiteral(" (") + digest + u')');
    }
    return true;
}

// Most starts find every file of the start before in place. Comparing the bytes reads files from
// the cache; a renewal writes them and waits for the disk. Only a program that is byte for byte
// the repository's, and runnable, stays.
QStringList TUpdaterRenewal::differingFiles(const QStringList& names) const
{
    QStringList differing;
    for (const QString& name : names) {
        const QString inPlace = fPaths.sharedPath + name;
        if (!sameFileContents(fSource + name, inPlace) ||
            (name == updaterExeName && !QFileInfo(inPlace).isExecutable())) {
            differing.append(name);
        }
    }
    return differing;
}

bool TUpdaterRenewal::layOutTrial(const QStringList& differing, QString& why)
{
    removeTrial();
    if (!QDir().mkpath(fTrial)) {
        why = QStringLiteral("no se pudo crear la carpeta ") + fTrial;
        return false;
    }
    // The libraries that stay, so that the new updater finds beside it what it will find in
    // boot/shared. A second name costs nothing; a file system without them gets a copy.
    for (const QString& name : QDir(fPaths.sharedPath).entryList(QDir::Files)) {
        if (!isLibrary(name) || differing.contains(name)) {
            continue;
        }
        std::string notLinked;
        if (!platform::addHardLink((fPaths.sharedPath + name).toStdString(),
                                   (fTrial + name).toStdString(), &notLinked) &&
            !QFile::copy(fPaths.sharedPath + name, fTrial + name)) {
            why = QString::fromStdString(notLinked);
            return false;
        }
    }
    fRenewed.clear();
    for (const QString& name : differing) {
        const std::optional<TFileDigest> digest = fTrustedDigest(fSource + name, why);
        if (!digest || !copyFileWithDigest(fSource + name, fTrial + name, *digest, &why)) {
            return false;
        }
        fRenewed.append({name, *digest});
    }
    return true;
}

bool TUpdaterRenewal::trialStarts(QString& why) const
{
    QProcess trial;
    // The folder it will run in; Windows would also hold the trial folder as the program's
    // working folder for a moment after its end, keeping it from being removed.
    trial.setWorkingDirectory(fPaths.sharedPath);
    trial.setProcessChannelMode(QProcess::SeparateChannels);
    trial.start(fTrial + updaterExeName, {trialStartOption});
    const auto limit = static_cast<int>(fTrialLimit.count());
    if (!trial.waitForStarted(limit)) {
        why = QStringLiteral("el actualizador nuevo no arranca: ") + trial.errorString();
        return false;
    }
    if (!trial.waitForFinished(limit)) {
        trial.kill();
        trial.waitForFinished(limit);
        why = QStringLiteral("el actualizador nuevo no terminó su prueba de arranque en %1 ms")
                  .arg(limit);
        return false;
    }
    if (trial.exitStatus() != QProcess::NormalExit || trial.exitCode() != 0) {
        why = QStringLiteral("el actualizador nuevo no arranca: ") + startFailure(trial.exitCode());
        return false;
    }
    TRunLog::write(QStringLiteral("prueba de arranque del actualizador nuevo: ") +
                   QString::fromLocal8Bit(trial.readAllStandardOutput()).trimmed());
    return true;
}

bool TUpdaterRenewal::switchOver(QString& why) const
{
    for (const Renewed& file : fRenewed) {
        const QString target = fPaths.sharedPath + file.name;
        // Windows neither replaces nor removes a program that runs, but lets it be renamed.
        if (platform::isFileInUse(target.toStdString())) {
            const std::string aside = platform::uniqueName((target + movedAsideMark).toStdString());
            std::string notMoved;
            if (!platform::renameReplacing(target.toStdString(), aside, &notMoved)) {
                why = QString::fromStdString(notMoved);
                return false;
            }
        }
        if (!replaceFile(fTrial + file.name, target, &why)) {
            return false;
        }
    }
    return true;
}

void TUpdaterRenewal::removeTrial() const
{
    std::string why;
    if (QFileInfo::exists(fTrial) &&
        !platform::removeTree((fPaths.sharedPath + trialFolderName).toStdString(), &why)) {
        TRunLog::write(QStringLiteral("no se pudo quitar la carpeta de prueba del actualizador: ") +
                       QString::fromStdString(why));
    }
}

void TUpdaterRenewal::removeMovedAside() const
{
    const QDir shared(fPaths.sharedPath);
    for (const QString& name :
         shared.entryList({QStringLiteral("*") + movedAsideMark + QStringLiteral("~*")},
                          QDir::Files | QDir::Hidden)) {
        QFile::remove(shared.filePath(name));
    }
}
