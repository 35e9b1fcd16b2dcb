#include "RepositoryCommit.h"

#include "FileManager.h"
#include "platform/DurableFiles.h"

#include <QFile>
#include <map>
#include <string>
#include <utility>

void TRepositoryCommit::add(const QString& temporary, const QString& target, const QString& digest,
                            qint64 size)
{
    fFiles.push_back({temporary, target, digest});
    fBytes += size;
}

bool TRepositoryCommit::commit()
{
    const bool done = fFiles.empty() || putInPlace();
    if (!done) {
        removeLeftovers();
    }
    fFiles.clear();
    fBytes = 0;
    return done;
}

bool TRepositoryCommit::putInPlace()
{
    std::vector<std::string> temporaries;
    std::vector<std::string> formerCompanions;
    std::vector<std::pair<std::string, std::string>> artefacts;
    // The same file twice in a batch has one companion: the last digest is written, as when they
    // were put in place one by one.
    std::map<std::string, std::string> companionDigests;
    for (const File& file : fFiles) {
        const std::string companion = TFileManager::companionPath(file.target).toStdString();
        temporaries.push_back(file.temporary.toStdString());
        formerCompanions.push_back(companion);
        formerCompanions.push_back(TFileManager::legacyCompanionPath(file.target).toStdString());
        artefacts.emplace_back(file.temporary.toStdString(), file.target.toStdString());
        companionDigests[companion] = file.digest.toStdString();
    }
    std::vector<std::pair<std::string, std::string>> written;
    std::vector<std::pair<std::string, std::string>> companions;
    for (const auto& [companion, digest] : companionDigests) {
        written.emplace_back(companion + ".new", digest);
        companions.emplace_back(companion + ".new", companion);
    }
    // The companion of the file being replaced goes first: a power cut after the new file took
    // the name must not leave the old digest vouching for it (another version's recipe may
    // still ask for the old file).
    return platform::flushFilesToDisk(temporaries) &&
           platform::removeAllDurably(formerCompanions) && platform::renameAllDurably(artefacts) &&
           platform::writeFilesToDisk(written) && platform::renameAllDurably(companions);
}

void TRepositoryCommit::removeLeftovers() const
{
    for (const File& file : fFiles) {
        QFile::remove(file.temporary);
        QFile::remove(TFileManager::companionPath(file.target) + QStringLiteral(".new"));
    }
}
