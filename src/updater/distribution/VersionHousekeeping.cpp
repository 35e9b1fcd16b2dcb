#include "VersionHousekeeping.h"

#include "FileManager.h"
#include "VoltariSQLite.h"
#include "platform/DurableFiles.h"
#include "platform/NoLinkFiles.h"
#include "platform/Processes.h"
#include "shared/LaunchIdentity.h"
#include "shared/NewFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <vector>

namespace {

const QString sharedFolderName = QStringLiteral("shared");
// A version folder on its way out; no version is ever named so.
const QString setAsideSuffix = QStringLiteral(".borrando");
const QString partialSuffix = QStringLiteral(".download");
const QString validatorSuffix = QStringLiteral(".download.validator");

// Paths compared as the file system of the users' system does: Windows ignores letter case.
// Elsewhere this only ever keeps more than needed.
QString pathKey(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path)).toCaseFolded();
}

bool isInside(const QString& pathKeyOfFile, const QString& folderKey)
{
    return pathKeyOfFile.startsWith(folderKey + u'/');
}

// The programs running now, as path keys of their executables. Another user's process (a
// colleague's client on a shared installation) may not be inspected: the program it was started
// as stands for it, so that its folder stays.
QStringList runningPrograms()
{
    QStringList programs;
    for (const platform::ProcessId pid : platform::runningProcessIds()) {
        QString path = QString::fromStdString(platform::executablePath(pid));
        if (path.isEmpty()) {
            // Seen as the system would resolve it, links and all.
            const QString started = QString::fromStdString(platform::startedProgramPath(pid));
            const QString resolved = QFileInfo(started).canonicalFilePath();
            path = resolved.isEmpty() ? started : resolved;
        }
        if (!path.isEmpty()) {
            programs.append(pathKey(path));
        }
    }
    return programs;
}

bool isRunFrom(const QString& folder, const QStringList& programs)
{
    // Executables are seen with links resolved.
    const QString key = pathKey(QFileInfo(folder).canonicalFilePath());
    return std::any_of(programs.begin(), programs.end(),
                       [&](const QString& program) { return isInside(program, key); });
}

// A link or junction under boot leads elsewhere: it is no version folder of this installation.
bool isRealFolder(const QFileInfo& entry)
{
    return entry.isDir() && !entry.isSymLink() && !entry.isJunction();
}

// A name under which an unfinished download (or its validator) of another run may wait, or be
// made before it takes that name.
bool isPartialDownload(const QString& file)
{
    return file.endsWith(partialSuffix) || file.endsWith(validatorSuffix) ||
           file.contains(partialSuffix + u'~');
}

// Windows refuses to rename a folder while a program holds a file in it, a program of another
// user that this one cannot inspect included: a folder set aside under another name is in no
// one's use and only then removed, so no folder in use is left half removed. One that cannot be
// removed entirely stays set aside for a later run. The name aside is one no one could have
// prepared, and the removal follows no link: boot is shared, so a folder in it may be swapped for
// a link to elsewhere at any time.
bool removeWhole(const QString& folder)
{
    QString aside = folder;
    if (!folder.endsWith(setAsideSuffix)) {
        aside = QString::fromStdString(platform::uniqueName(folder.toStdString())) + setAsideSuffix;
        if (!platform::renameReplacing(folder.toStdString(), aside.toStdString())) {
            return false;
        }
    }
    return platform::removeTree(aside.toStdString());
}

struct VersionFolder {
    QString path;
    bool marked = false;
    QDateTime used;
};

} // namespace

TVersionHousekeeping::TVersionHousekeeping(const TFileManager& files, int versionsToKeep,
                                           Clock clock)
    : fFiles(files)
    , fVersionsToKeep(versionsToKeep)
    , fClock(std::move(clock))
{}

void TVersionHousekeeping::markUsed(const QString& versionFolder) const
{
    writeFileReplacing(QDir(versionFolder).filePath(lastUseFileName),
                       fClock().toUTC().toString(Qt::ISODateWithMs).toUtf8(), TDurability::Cached);
}

TVersionHousekeeping::Outcome TVersionHousekeeping::run(const QString& currentFolder,
                                                        TVoltariSQLite& store,
                                                        const QStringList& currentFileUris) const
{
    Outcome outcome;
    outcome.versions = removeOldVersions(currentFolder);
    forgetVersionsWithoutFolder(store);
    outcome.files = removeUnreferencedFiles(store.getArtefatoFileUris() + currentFileUris);
    return outcome;
}

QDateTime TVersionHousekeeping::lastUse(const QString& versionFolder) const
{
    QFile marker(QDir(versionFolder).filePath(lastUseFileName));
    if (!marker.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QDateTime::fromString(QString::fromUtf8(marker.read(64)).trimmed(), Qt::ISODateWithMs);
}

int TVersionHousekeeping::removeOldVersions(const QString& currentFolder) const
{
    const QString currentKey = pathKey(currentFolder);
    const QFileInfoList entries =
        QDir(fFiles.bootPath())
            .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    std::vector<VersionFolder> others;
    QStringList toRemove;
    bool currentSeen = false;
    for (const QFileInfo& entry : entries) {
        if (pathKey(entry.filePath()) == currentKey) {
            currentSeen = true;
        } else if (!isRealFolder(entry) ||
                   entry.fileName().compare(sharedFolderName, Qt::CaseInsensitive) == 0) {
            continue;
        } else if (entry.fileName().endsWith(setAsideSuffix)) {
            toRemove.append(entry.filePath());
        } else {
            const QDateTime used = lastUse(entry.filePath());
            others.push_back(
                {entry.filePath(), used.isValid(), used.isValid() ? used : entry.lastModified()});
        }
    }
    // Without the current folder among them, boot is not what this run laid out.
    if (!currentSeen) {
        return 0;
    }
    std::sort(others.begin(), others.end(), [](const VersionFolder& a, const VersionFolder& b) {
        return a.marked != b.marked ? a.marked : a.used > b.used;
    });

    const auto previousToKeep = static_cast<std::size_t>(std::max(fVersionsToKeep - 1, 0));
    for (std::size_t i = previousToKeep; i < others.size(); ++i) {
        toRemove.append(others[i].path);
    }
    if (toRemove.isEmpty()) {
        return 0;
    }
    const QStringList programs = runningPrograms();
    int removed = 0;
    for (const QString& folder : std::as_const(toRemove)) {
        if (!isRunFrom(folder, programs) && removeWhole(folder)) {
            ++removed;
        }
    }
    return removed;
}

void TVersionHousekeeping::forgetVersionsWithoutFolder(TVoltariSQLite& store) const
{
    for (const TSQLReceita& receita : store.getReceitas()) {
        const QString& version = receita.versaoProduto;
        if (!TFileManager::isSafeVersionName(version) ||
            !QFileInfo(fFiles.bootPath() + TFileManager::versionFolderName(version)).isDir()) {
            store.DeleteReceita(receita);
        }
    }
}

int TVersionHousekeeping::removeUnreferencedFiles(const QStringList& fileUris) const
{
    QSet<QString> referenced;
    for (const QString& fileUri : fileUris) {
        // No file was ever written for a name that would leave the repository.
        if (TFileManager::isSafeRelativePath(fileUri)) {
            const QString file = fFiles.getFullFileName(fileUri);
            referenced.insert(pathKey(file));
            referenced.insert(pathKey(TFileManager::companionPath(file)));
            // Still speaks for the file while it has no companion of its own.
            referenced.insert(pathKey(TFileManager::legacyCompanionPath(file)));
        }
    }
    const QString repositoryKey = pathKey(fFiles.repositoryPath());
    const QString updaterKey = pathKey(fFiles.repositoryPath() + updaterRepositoryFolder);
    const QDateTime partialsBefore = fClock().addSecs(
        -std::chrono::duration_cast<std::chrono::seconds>(partialDownloadAge).count());

    int removed = 0;
    QSet<QString> emptiedFolders;
    QDirIterator it(fFiles.repositoryPath(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString key = pathKey(file);
        if (isInside(key, updaterKey) || referenced.contains(key)) {
            continue;
        }
        if (isPartialDownload(file) && it.fileInfo().lastModified() > partialsBefore) {
            continue;
        }
        // Through folders checked on the way: one swapped for a link since it was listed is not
        // followed.
        if (platform::removeFileBelow(
                fFiles.repositoryPath().toStdString(),
                QDir(fFiles.repositoryPath()).relativeFilePath(file).toStdString())) {
            ++removed;
            emptiedFolders.insert(it.fileInfo().path());
        }
    }
    // Folders left empty go as well; rmdir refuses any that still holds something.
    for (QString folder : std::as_const(emptiedFolders)) {
        while (isInside(pathKey(folder), repositoryKey) && QDir().rmdir(folder)) {
            folder = QFileInfo(folder).path();
        }
    }
    return removed;
}
