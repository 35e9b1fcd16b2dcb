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
    // Waits up to `timeoutMs` for the lock; `locked` tells whether it was had.
    FileLock(const std::string& path, int timeoutMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return fLocked; }

private:
    std::intptr_t fHandle;
    bool fLocked = false;
};

} // namespace platform
