#pragma once

#include <QString>

// A folder on a disk of its own that holds only so many bytes, as a small or nearly full disk
// does: a tmpfs mounted over the folder while the object lives, with what the folder held copied
// onto it. Mounting needs root; where the system refuses, nothing is mounted and refusal() says
// why. The object unmounts only what it mounted.
class SizeLimitedFolder final {
public:
    SizeLimitedFolder(QString folder, qint64 bytes);
    ~SizeLimitedFolder();
    SizeLimitedFolder(const SizeLimitedFolder&) = delete;
    SizeLimitedFolder& operator=(const SizeLimitedFolder&) = delete;

    bool mounted() const { return fMounted; }
    const QString& refusal() const { return fRefusal; }

    // Gives the disk `bytes` more room, keeping what it holds; false when the system refuses.
    bool enlarge(qint64 bytes);
    // The bytes still free on the disk.
    qint64 available() const;

private:
    QString fFolder;
    bool fMounted = false;
    QString fRefusal;
};
