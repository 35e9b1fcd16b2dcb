#include "RepositoryCommit.h"

#include "FileManager.h"
#include "platform/DurableFiles.h"

#include <QFile>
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
    forget();
    return done;
}

bool TRepositoryCommit::putInPlace()
{
    std::vector<std::string> temporaries;
    std::vector<std::string> formerCompanions;
    std::vector<std::pair<std::string, std::string>> artefacts;
    std::vector<std::pair<std::string, std::string>> companions;
    for (const File& file : fFiles) {
        temporaries.push_back(file.temporary.toStdString());
        formerCompanions.push_back(TFileManager::companionPath(file.target).toStdString());
        artefacts.emplace_back(file.temporary.toStdString(), file.target.toStdString());
    }
    // The companion of the file being replaced goes first: a power cut after the new file took
    // the name must not leave the old digest vouching for it (another version's recipe may
    // still ask for the old file).
    if (!platform::flushFilesToDisk(temporaries) || !platform::removeAllDurably(formerCompanions) ||
        !platform::renameAllDurably(artefacts)) {
        return false;
    }
    for (const File& file : fFiles) {
        const QString companion = TFileManager::companionPath(file.target);
        QFile written(companion + QStringLiteral(".new"));
        if (!written.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            written.write(file.digest.toUtf8()) < 0 ||
            (written.close(), written.error() != QFileDevice::NoError)) {
            written.remove();
            return false;
        }
        companions.emplace_back(written.fileName().toStdString(), companion.toStdString());
    }
    std::vector<std::string> written;
    for (const auto& [from, to] : companions) {
        written.push_back(from);
    }
    return platform::flushFilesToDisk(written) && platform::renameAllDurably(companions);
}

void TRepositoryCommit::forget()
{
    for (const File& file : fFiles) {
        QFile::remove(file.temporary);
        QFile::remove(TFileManager::companionPath(file.target) + QStringLiteral(".new"));
    }
    fFiles.clear();
    fBytes = 0;
}
