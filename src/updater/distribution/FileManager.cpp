#include "FileManager.h"

#include "ArtefactDigest.h"
#include "SHA1.h"
#include "SHA256.h"
#include "platform/FileAccess.h"
#include "shared/FileCopy.h"
#include "shared/NewFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

const QChar separator = QDir::separator();

QString withSeparator(const QString& folder)
{
    return folder.endsWith(separator) ? folder : folder + separator;
}

// Recipes name files with "/"; the repository accepts "\" as well on every system.
QString nativePath(QString path)
{
    path.replace(u'/', separator);
    path.replace(u'\\', separator);
    return path;
}

bool isAbsoluteName(const QString& path)
{
    return path.startsWith(u'/') || path.startsWith(u'\\') ||
           (path.size() >= 2 && path[0].isLetter() && path[1] == u':');
}

// Whether Windows takes the name for a device: its part before the first dot, without trailing
// blanks, is a reserved name. "COM¹" to "COM³" count, as Windows reads superscript digits as
// digits there.
bool isDeviceName(const QString& name)
{
    static const QRegularExpression device(
        QStringLiteral(
            "^(CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|(COM|LPT)[0-9\\x{00B9}\\x{00B2}\\x{00B3}])$"),
        QRegularExpression::CaseInsensitiveOption);
    QString base = name.left(name.indexOf(u'.'));
    while (base.endsWith(u' ')) {
        base.chop(1);
    }
    return device.match(base).hasMatch();
}

// Whether a segment of a path names one file of its own on every system: not empty, not ending
// with a dot or a blank (Windows drops those, so ". ." is the parent folder), not a device.
bool isSafeSegment(const QString& name)
{
    return !name.isEmpty() && !name.endsWith(u'.') && !name.endsWith(u' ') && !isDeviceName(name);
}

std::runtime_error ioError(const QString& message)
{
    return std::runtime_error(message.toStdString());
}

std::runtime_error inUseError(const QString& path)
{
    return ioError(QStringLiteral("Archivo: \"") + path + QStringLiteral("\" en uso."));
}

} // namespace

TFileManager::TFileManager()
{
    const QString voltariPath = qEnvironmentVariable("VOLTARI_PATH");
    if (voltariPath.isEmpty()) {
        throw std::logic_error("Bah VOLTARI_PATH = sharedPath nao informado");
    }
    fSharedPath = withSeparator(QDir::toNativeSeparators(voltariPath));
    const QString bootShared =
        QStringLiteral("boot") + separator + QStringLiteral("shared") + separator;
    fRootPath = QString(fSharedPath).remove(bootShared, Qt::CaseSensitive);
    fRepositoryPath = fRootPath + QStringLiteral("repository") + separator;
    QDir().mkpath(fRepositoryPath);
}

QString TFileManager::bootPath() const
{
    return fRootPath + QStringLiteral("boot") + separator;
}

void TFileManager::createRootVersionPath(const QString& aVersion)
{
    selectVersionPath(aVersion);
    QDir().mkpath(fVersionPath);
}

void TFileManager::selectVersionPath(const QString& aVersion)
{
    fVersionPath = bootPath() + versionFolderName(aVersion) + separator;
}

QString TFileManager::versionFolderName(const QString& aVersion)
{
    QString folder = aVersion;
    for (const QChar invalid : QStringLiteral("\"*/:<>?\\|")) {
        folder.replace(invalid, u'_');
    }
    return folder;
}

bool TFileManager::directoryExists(const QString& aPath)
{
    return QFileInfo(aPath).isDir();
}

QString TFileManager::getFullFileName(const QString& fileName) const
{
    static const QRegularExpression invalid(QStringLiteral("[\\x00-\\x1f\"<>|]"));
    if (fileName.contains(invalid)) {
        throw std::invalid_argument("Illegal characters in path: " + fileName.toStdString());
    }
    const QString path = nativePath(fileName);
    if (isAbsoluteName(fileName)) {
        return path;
    }
    return fRepositoryPath + (path.startsWith(separator) ? path.mid(1) : path);
}

bool TFileManager::fileExists(const QString& fileUri) const
{
    return QFileInfo::exists(getFullFileName(fileUri));
}

bool TFileManager::repositoryFileExists(const QString& fileUri) const
{
    return fileExists(fileUri);
}

void TFileManager::checkDirectory(const QString& aFile) const
{
    QDir().mkpath(QFileInfo(getFullFileName(aFile)).path());
}

bool TFileManager::isSafeRelativePath(const QString& path)
{
    static const QRegularExpression invalid(QStringLiteral("[\\x00-\\x1f\"<>|:]"));
    if (path.isEmpty() || isAbsoluteName(path) || path.contains(invalid)) {
        return false;
    }
    const QStringList segments = nativePath(path).split(separator);
    return std::all_of(segments.begin(), segments.end(), isSafeSegment);
}

bool TFileManager::isSafeVersionName(const QString& version)
{
    static const QRegularExpression invalid(QStringLiteral("[\\x00-\\x1f/\\\\]"));
    return isSafeSegment(version) && !isAbsoluteName(version) && !version.contains(invalid);
}

QString TFileManager::versionFileName(const QString& nome, const QString& extensao)
{
    return nome + QStringLiteral(".") + extensao;
}

QString TFileManager::FileSHA1(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    TSHA1 hash;
    hash.Init();
    QByteArray block(16384, Qt::Uninitialized);
    for (;;) {
        const qint64 count = file.read(block.data(), block.size());
        if (count <= 0) {
            break;
        }
        hash.Update(block.constData(), count);
    }
    return hash.Final();
}

QString TFileManager::companionPath(const QString& fullFileName)
{
    return fullFileName + QStringLiteral(".sha1");
}

QString TFileManager::legacyCompanionPath(const QString& fullFileName)
{
    // Windows takes "/" as a separator as well as "\\"; elsewhere separator is "/" itself.
    const qsizetype nameStart =
        std::max(fullFileName.lastIndexOf(u'/'), fullFileName.lastIndexOf(separator)) + 1;
    const qsizetype dot = fullFileName.lastIndexOf(u'.');
    const QString stem = dot >= nameStart ? fullFileName.left(dot) : fullFileName;
    return stem + QStringLiteral(".sha1");
}

void TFileManager::createOrUpdateFileSHA1(const QString& aFileUri) const
{
    const QString fullName = getFullFileName(aFileUri);
    createOrUpdateFileSHA1(companionPath(fullName), FileSHA1(fullName).toUpper());
}

void TFileManager::createOrUpdateFileSHA1(const QString& aSHA1FileUri,
                                          const QString& aContent) const
{
    const QString companion = getFullFileName(aSHA1FileUri);
    // The new companion takes the old one's place in one step, on the disk: callers write it
    // only once its artefact is in place on the disk, so no power cut leaves a companion that
    // vouches for a cut file.
    QFile file;
    QString error;
    // The folder normally exists (it holds the artefact); it is made only when it does not.
    QString temporary = openUniqueFile(file, companion + QStringLiteral(".new"), &error);
    if (temporary.isEmpty()) {
        QDir().mkpath(QFileInfo(companion).path());
        temporary = openUniqueFile(file, companion + QStringLiteral(".new"), &error);
    }
    if (temporary.isEmpty() || file.write(aContent.toUtf8()) < 0 ||
        (file.close(), file.error() != QFileDevice::NoError)) {
        QFile::remove(temporary);
        throw ioError(companion + QStringLiteral(": ") +
                      (temporary.isEmpty() ? error : file.errorString()));
    }
    if (!replaceFile(temporary, companion, &error)) {
        throw ioError(error);
    }
}

QString TFileManager::existingCompanionPath(const QString& fullFileName)
{
    for (const QString& companion :
         {companionPath(fullFileName), legacyCompanionPath(fullFileName)}) {
        if (QFileInfo::exists(companion)) {
            return companion;
        }
    }
    return QString();
}

std::optional<QString> TFileManager::companionContent(const QString& fullFileName)
{
    // Opened without looking first: the analysis reads the companions of every artefact of a
    // recipe, and a look costs as much as the open.
    for (const QString& companion :
         {companionPath(fullFileName), legacyCompanionPath(fullFileName)}) {
        QFile file(companion);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray content = file.readAll();
        if (const auto encoding = QStringConverter::encodingForData(content)) {
            return QStringDecoder(*encoding).decode(content);
        }
        return QString::fromLocal8Bit(content);
    }
    return std::nullopt;
}

QString TFileManager::getContentFileSHA1(const QString& aFileUri) const
{
    return companionContent(getFullFileName(aFileUri)).value_or(QString());
}

bool TFileManager::isValidCheckSumSHA1(const QString& afileURI, const QString& aSHA1) const
{
    const QString fullName = getFullFileName(afileURI);
    if (!QFileInfo::exists(fullName)) {
        return false;
    }
    const std::optional<QString> content = companionContent(fullName);
    return content && aSHA1.toUpper() == content->toUpper();
}

bool TFileManager::isInRepository(const TSQLArtefato& aArtefato) const
{
    if (isValidCheckSumSHA1(aArtefato.fileUri, aArtefato.sha1)) {
        return true;
    }
    const QString fullName = getFullFileName(aArtefato.fileUri);
    QFile file(fullName);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Both digests in one read: the SHA-1 becomes the companion, the SHA-256 (when the recipe
    // has one) is the digest that vouches for the bytes.
    TSHA1 sha1;
    TSHA256 sha256;
    sha1.Init();
    sha256.Init();
    const bool withSha256 = !aArtefato.sha256.isEmpty();
    QByteArray block(256 * 1024, Qt::Uninitialized);
    for (qint64 count = 0; (count = file.read(block.data(), block.size())) > 0;) {
        sha1.Update(block.constData(), count);
        if (withSha256) {
            sha256.Update(block.constData(), count);
        }
    }
    const QString digest = sha1.Final();
    const bool matches =
        file.error() == QFileDevice::NoError &&
        digest.compare(aArtefato.sha1, Qt::CaseInsensitive) == 0 &&
        (!withSha256 || sha256.Final().compare(aArtefato.sha256, Qt::CaseInsensitive) == 0);
    if (matches) {
        // Only saves the next start this hash: a companion that cannot be written (a repository
        // this user may only read) costs nothing else.
        try {
            createOrUpdateFileSHA1(companionPath(fullName), digest);
        } catch (const std::exception&) {
        }
    }
    return matches;
}

void TFileManager::dropCompanion(const QString& aFileUri) const
{
    const QString fullName = getFullFileName(aFileUri);
    QFile::remove(companionPath(fullName));
    QFile::remove(legacyCompanionPath(fullName));
}

bool TFileManager::copyFileToVersion(QString& aFileFrom, QString& aFileTo,
                                     const TSQLArtefato& aArtefato) const
{
    const QString fileUri = aFileFrom;
    aFileFrom = fRepositoryPath + aFileFrom;
    aFileTo = fVersionPath + aFileTo;
    TArtefactDigest digest(aArtefato);
    // A file that already holds the recipe's bytes stays: a client that runs from it (another
    // user's, on a shared installation) never sees it replaced, and nothing is written. Any
    // other file held would leave the client to start from a folder that is not the recipe's.
    const QFileInfo target(aFileTo);
    if (target.isFile() && target.size() == QFileInfo(aFileFrom).size() &&
        digest.fileMatches(aFileTo)) {
        return true;
    }
    if (isFileInUse(aFileTo)) {
        throw inUseError(aFileTo);
    }
    // The copy takes the target's place only when complete and when its bytes are the recipe's:
    // the repository may have been changed behind its companion's back.
    QString error;
    if (!copyFileReplacing(aFileFrom, aFileTo, &error, TDurability::Cached, &digest)) {
        if (!digest.refused()) {
            throw ioError(error);
        }
        dropCompanion(fileUri);
        return false;
    }
    return true;
}

void TFileManager::writeRepositoryFile(const QByteArray& data, const QString& fileName,
                                       bool reportInUse) const
{
    const QString target = getFullFileName(fileName);
    if (isFileInUse(target)) {
        if (reportInUse) {
            throw inUseError(target);
        }
        return;
    }
    QDir().mkpath(QFileInfo(target).path());
    QString error;
    if (!writeFileReplacing(target, data, TDurability::OnDisk, &error)) {
        throw ioError(error);
    }
}

void TFileManager::copyFileToRepository(const QByteArray& data, const QString& fileName) const
{
    writeRepositoryFile(data, fileName, true);
}

void TFileManager::copyFileToBootstrapRepository(const QByteArray& data,
                                                 const QString& aFileTo) const
{
    writeRepositoryFile(data, aFileTo, false);
}

bool TFileManager::isAplicationInUse(const QString& aFileName, const QString& aFileType) const
{
    return isFileInUse(fVersionPath + aFileName + aFileType);
}

QStringList TFileManager::getAllFilesFrom(const QString& sourcePath, const QString& fileType)
{
    QStringList files;
    QDirIterator it(sourcePath, {fileType}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir::toNativeSeparators(it.next()));
    }
    return files;
}

std::unique_ptr<QIODevice> TFileManager::getRepositoryFile(const QString& fileUri) const
{
    auto file = std::make_unique<QFile>(getFullFileName(fileUri));
    if (!file->open(QIODevice::ReadOnly)) {
        throw ioError(file->fileName() + QStringLiteral(": ") + file->errorString());
    }
    return file;
}

void TFileManager::saveFile(const QString& fileUri) const
{
    copyFileToRepository(QByteArrayLiteral("Teste"), fileUri);
}

QString TFileManager::getFileName(const QString& fileUri) const
{
    return QFileInfo(getFullFileName(fileUri)).fileName();
}

QString TFileManager::getFileType(const QString& fileUri) const
{
    const QString name = QFileInfo(fRootPath + nativePath(fileUri)).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 ? name.mid(dot) : QString();
}

void TFileManager::deleteFile(const QString& fileName) const
{
    QFile::remove(getFullFileName(fileName));
}

bool TFileManager::isFileInUse(const QString& path)
{
    return platform::isFileInUse(path.toStdString());
}
