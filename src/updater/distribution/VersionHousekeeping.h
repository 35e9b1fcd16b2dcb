#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class TFileManager;
class TVoltariSQLite;

// Tidies an installation once the ERP client runs: without it every release would add a full
// copy of the client under boot and its artefacts would stay in the repository for good.
//
// A version folder's last use is the time the updater last handed over to a client of it,
// written into the folder at every hand-over (lastUseFileName). Folder times cannot tell it:
// the client and anything else that writes into its folder change them. A folder without that
// file (laid out by an earlier updater, or never handed over to) counts as used before every
// folder that has it, the later modified first.
class TVersionHousekeeping final {
public:
    using Clock = std::function<QDateTime()>;

    struct Outcome {
        int versions = 0;
        int files = 0;
    };

    // The file in a version folder that holds its last use (ISO 8601, UTC).
    static inline const QString lastUseFileName = QStringLiteral("Voltari.ultimouso");
    // A partial download younger than this may belong to a download the next run continues.
    static constexpr std::chrono::hours partialDownloadAge{24};

    // `versionsToKeep` counts the current version; `clock` tells the time of a hand-over and the
    // age of partial downloads.
    TVersionHousekeeping(const TFileManager& files, int versionsToKeep,
                         Clock clock = &QDateTime::currentDateTimeUtc);

    // Records a hand-over to the client of `versionFolder` now.
    void markUsed(const QString& versionFolder) const;

    // Removes, never touching boot/shared, anything outside boot and the repository, or the
    // updater in the repository:
    // - the version folders after the `versionsToKeep` last used ones (`currentFolder` always
    //   among these), except folders from which a running program runs. Each is first renamed
    //   to "<name>.borrando": one that cannot be (on Windows, a program holds a file in it)
    //   stays whole, one that cannot be removed entirely stays so renamed for a later run;
    // - from the store, the recipes of versions that have no folder any more;
    // - repository files that neither a stored recipe nor `currentFileUris` lists, and that are
    //   not the SHA-1 companion of one that does, and partial downloads older than
    //   partialDownloadAge.
    // Errors of the store raise std::runtime_error; files that cannot be removed stay.
    Outcome run(const QString& currentFolder, TVoltariSQLite& store,
                const QStringList& currentFileUris) const;

private:
    int removeOldVersions(const QString& currentFolder) const;
    void forgetVersionsWithoutFolder(TVoltariSQLite& store) const;
    int removeUnreferencedFiles(const QStringList& fileUris) const;
    QDateTime lastUse(const QString& versionFolder) const;

    const TFileManager& fFiles;
    int fVersionsToKeep;
    Clock fClock;
};
