#pragma once

#include <cstdint>
#include <string>

namespace platform {

// An exclusive lock on a file (made empty when missing) between processes, held while the
// object lives. The system drops it when its holder ends in any way, so a crashed holder leaves
// no stale lock behind; and nothing is written to the file or flushed to the disk, so taking it
// costs no wait for the disk.
class FileLock {
public:
    // Who takes the lock: this user's programs alone (a file made for its owner only), or the
    // programs of every user who may read the file's folder (a file made as the file creation
    // mask says, taken also where it cannot be written, and never through a link).
    enum class Takers { Owner, Everyone };

    // Waits up to `timeoutMs` for the lock; `locked` tells whether it was had.
    FileLock(const std::string& path, int timeoutMs, Takers takers = Takers::Owner);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return fLocked; }

private:
    std::intptr_t fHandle = -1;
    bool fLocked = false;
};

} // namespace platform
