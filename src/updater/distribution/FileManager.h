#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>

// The installation folders as the updater sees them, the mapping of an artefact's fileUri to
// its file in the repository, the SHA-1 companion kept beside every downloaded artefact, and
// the copy of artefacts into a version folder. Every folder ends with a separator.
class TFileManager final {
public:
    // Takes the updater's folder from "VOLTARI_PATH"; creates the repository when missing.
    TFileManager();

    const QString& rootPath() const { return fRootPath; }
    const QString& repositoryPath() const { return fRepositoryPath; }
    const QString& sharedPath() const { return fSharedPath; }
    const QString& versionPath() const { return fVersionPath; }

    // The folder under rootPath that holds the version folders, ending with a separator.
    QString bootPath() const;
    // versionPath := bootPath + versionFolderName(aVersion); created when missing.
    void createRootVersionPath(const QString& aVersion);
    // The version with characters that are invalid in folder names turned into "_".
    static QString versionFolderName(const QString& aVersion);
    static bool directoryExists(const QString& aPath);

    // The repository file of a fileUri; a name that is already absolute maps to itself.
    // Characters that are invalid in paths raise std::invalid_argument.
    QString getFullFileName(const QString& fileName) const;
    bool fileExists(const QString& fileUri) const;
    bool repositoryFileExists(const QString& fileUri) const;
    // Creates the folder that holds the repository file.
    void checkDirectory(const QString& aFile) const;

    // Whether a path that comes from a recipe names a file inside the folder it is joined to:
    // not empty, not absolute, no drive, no segment that is empty or only dots and blanks (such
    // as ".."; Windows drops trailing dots and blanks from names).
    static bool isSafeRelativePath(const QString& path);
    // Whether a recipe's version name can be a folder of its own under "boot": not empty, not
    // only dots and blanks, no separator, no drive.
    static bool isSafeVersionName(const QString& version);
    // The name an artefact has in the version folder: nome + "." + extensao.
    static QString versionFileName(const QString& nome, const QString& extensao);

    // The SHA-1 of the file as 40 upper-case hexadecimal digits; empty when it does not exist.
    static QString FileSHA1(const QString& path);
    // The companion of a file: its path with the extension replaced by ".sha1".
    static QString companionPath(const QString& fullFileName);

    // Hashes the repository file and writes the digest as its companion.
    void createOrUpdateFileSHA1(const QString& aFileUri) const;
    // Writes `aContent` as the companion file `aSHA1FileUri`.
    void createOrUpdateFileSHA1(const QString& aSHA1FileUri, const QString& aContent) const;
    QString getContentFileSHA1(const QString& aFileUri) const;
    // The repository file and its companion exist and the companion holds `aSHA1` (case
    // ignored, nothing trimmed).
    bool isValidCheckSumSHA1(const QString& afileURI, const QString& aSHA1) const;

    // aFileFrom (a fileUri) becomes its repository file, aFileTo (a file name) its place in
    // the version folder, and the file is copied there; the target is replaced only by a
    // complete copy. A target in use stays as it is when it holds the repository file's bytes;
    // otherwise it raises std::runtime_error "Archivo: "<target>" en uso.". A failed copy
    // raises std::runtime_error with the system's message.
    void copyFileToVersion(QString& aFileFrom, QString& aFileTo) const;

    void copyFileToRepository(const QByteArray& data, const QString& fileName) const;
    void copyFileToBootstrapRepository(const QByteArray& data, const QString& aFileTo) const;
    bool isAplicationInUse(const QString& aFileName, const QString& aFileType) const;
    static QStringList getAllFilesFrom(const QString& sourcePath, const QString& fileType);
    std::unique_ptr<QIODevice> getRepositoryFile(const QString& fileUri) const;
    void saveFile(const QString& fileUri) const;
    QString getFileName(const QString& fileUri) const;
    QString getFileType(const QString& fileUri) const;
    void deleteFile(const QString& fileName) const;

private:
    static bool isFileInUse(const QString& path);
    void writeRepositoryFile(const QByteArray& data, const QString& fileName,
                             bool reportInUse) const;

    QString fRootPath;
    QString fRepositoryPath;
    QString fSharedPath;
    QString fVersionPath;
};
