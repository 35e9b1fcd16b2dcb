#pragma once

#include "RecipeRecords.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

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
    // versionPath := bootPath + versionFolderName(aVersion), left as it is (another program made
    // it).
    void selectVersionPath(const QString& aVersion);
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

    // Whether a path that comes from a recipe names a file inside the folder it is joined to, the
    // same file on every system: not empty, not absolute, no drive, no segment that is empty,
    // ends with a dot or a blank (Windows drops those, so "..." and ". ." are the parent) or is
    // a device name of Windows (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, with any
    // extension and in any letter case).
    static bool isSafeRelativePath(const QString& path);
    // Whether a recipe's version name can be a folder of its own under "boot": one safe segment
    // as above, no separator.
    static bool isSafeVersionName(const QString& version);
    // The name an artefact has in the version folder: nome + "." + extensao.
    static QString versionFileName(const QString& nome, const QString& extensao);

    // The SHA-1 of the file as 40 upper-case hexadecimal digits; empty when it does not exist.
    static QString FileSHA1(const QString& path);
    // The companion of a file: its full name followed by ".sha1", so that files that differ only
    // in their extension have companions of their own.
    static QString companionPath(const QString& fullFileName);
    // The companion's name of earlier installations: the path with the extension replaced by
    // ".sha1", shared by files that differ only in their extension. Read when a file has no
    // companion of its own, so that their repositories are not fetched again.
    static QString legacyCompanionPath(const QString& fullFileName);
    // The companion that speaks for a file: its own when there is one, else the legacy one when
    // there is one; empty when there is neither.
    static QString existingCompanionPath(const QString& fullFileName);

    // Hashes the repository file and writes the digest as its companion.
    void createOrUpdateFileSHA1(const QString& aFileUri) const;
    // Writes `aContent` as the companion file `aSHA1FileUri`.
    void createOrUpdateFileSHA1(const QString& aSHA1FileUri, const QString& aContent) const;
    QString getContentFileSHA1(const QString& aFileUri) const;
    // The repository file and its companion exist and the companion holds `aSHA1` (case
    // ignored, nothing trimmed).
    bool isValidCheckSumSHA1(const QString& afileURI, const QString& aSHA1) const;
    // Whether the repository holds the artefact: its companion holds the recipe's SHA-1 or, when
    // it does not, the file's bytes hash to the recipe's digests; its companion is then written
    // (when it can be), so the next start need not hash the file again.
    bool isInRepository(const TSQLArtefato& aArtefato) const;
    // The repository file of the fileUri is not trusted any more: its companions go.
    void dropCompanion(const QString& aFileUri) const;

    // aFileFrom (a fileUri) becomes its repository file, aFileTo (a file name) its place in
    // the version folder, and the file is copied there; the target is replaced only by a
    // complete copy whose bytes hash to the artefact's digest (TArtefactDigest). A copy whose
    // bytes do not leaves the target as it was, drops the repository file's companion and
    // answers false. A target that already holds the artefact's bytes stays as it is, unwritten;
    // one in use with other bytes raises std::runtime_error "Archivo: "<target>" en uso.". A
    // failed copy raises std::runtime_error with the system's message.
    bool copyFileToVersion(QString& aFileFrom, QString& aFileTo,
                           const TSQLArtefato& aArtefato) const;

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
    // The text of the file's companion, its whole-name one first; none without a companion.
    static std::optional<QString> companionContent(const QString& fullFileName);
    void writeRepositoryFile(const QByteArray& data, const QString& fileName,
                             bool reportInUse) const;

    QString fRootPath;
    QString fRepositoryPath;
    QString fSharedPath;
    QString fVersionPath;
};
