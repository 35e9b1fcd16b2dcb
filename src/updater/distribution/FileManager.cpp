#include "FileManager.h"

#include "SHA1.h"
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

// Such a name is the folder itself or its parent, or becomes one once Windows drops trailing
// dots and blanks.
bool isOnlyDotsAndBlanks(const QString& name)
{
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c == u'.' || c == u' '; });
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
    fVersionPath = bootPath() + versionFolderName(aVersion) + separator;
    QDir().mkpath(fVersionPath);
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
    return std::none_of(segments.begin(), segments.end(), isOnlyDotsAndBlanks);
}

bool TFileManager::isSafeVersionName(const QString& version)
{
    static const QRegularExpression invalid(QStringLiteral("[\\x00-\\x1f/\\\\]"));
    return !isOnlyDotsAndBlanks(version) && !isAbsoluteName(version) && !version.contains(invalid);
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
    const qsizetype nameStart = fullFileName.lastIndexOf(separator) + 1;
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

QString TFileManager::getContentFileSHA1(const QString& aFileUri) const
{
    QFile file(companionPath(getFullFileName(aFileUri)));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QByteArray content = file.readAll();
    if (const auto encoding = QStringConverter::encodingForData(content)) {
        return QStringDecoder(*encoding).decode(content);
    }
    return QString::fromLocal8Bit(content);
}

bool TFileManager::isValidCheckSumSHA1(const QString& afileURI, const QString& aSHA1) const
{
    const QString fullName = getFullFileName(afileURI);
    if (!QFileInfo::exists(fullName) || !QFileInfo::exists(companionPath(fullName))) {
        return false;
    }
    return aSHA1.toUpper() == getContentFileSHA1(afileURI).toUpper();
}

void TFileManager::copyFileToVersion(QString& aFileFrom, QString& aFileTo) const
{
    aFileFrom = fRepositoryPath + aFileFrom;
    aFileTo = fVersionPath + aFileTo;
    if (isFileInUse(aFileTo)) {
        // A file a running client holds may stay when it already is the repository's; any other
        // would leave the client to start from a version folder that is not the recipe's.
        if (!sameFileContents(aFileFrom, aFileTo)) {
            throw inUseError(aFileTo);
        }
        return;
    }
    // The copy takes the target's place only when complete, so a failure leaves the target as it
    // was. The version folder is filled again from the repository at every start.
    QString error;
    if (!copyFileReplacing(aFileFrom, aFileTo, &error, TDurability::Cached)) {
        throw ioError(error);
    }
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
