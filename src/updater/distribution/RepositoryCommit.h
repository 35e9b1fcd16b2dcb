#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// Puts downloaded artefacts in place with their SHA-1 companions, many at a time: waiting for the
// disk costs milliseconds a step, so the steps are taken once for the whole batch. The order
// still holds for every artefact: its bytes are on the disk, and the companion of the file it
// replaces is gone, before it takes its name, and its name is on the disk before its new
// companion is written, so no power cut leaves a companion that vouches for a cut or other file.
class TRepositoryCommit final {
public:
    // A complete, checked download waiting at `temporary` to replace `target`.
    void add(const QString& temporary, const QString& target, const QString& digest, qint64 size);

    qint64 bytes() const { return fBytes; }

    // Puts every added file in place and starts a new batch. False when a step failed: the
    // artefacts of the batch then count as not fetched, and what is left of their temporary
    // files is removed.
    bool commit();

private:
    struct File {
        QString temporary;
        QString target;
        QString digest;
    };
    bool putInPlace();
    void removeLeftovers() const;

    std::vector<File> fFiles;
    qint64 fBytes = 0;
};
