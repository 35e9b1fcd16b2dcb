#include "FileLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr auto retryInterval = std::chrono::milliseconds(5);

} // namespace

FileLock::FileLock(const std::string& path, int timeoutMs, Takers takers)
    : fHandle(takers == Takers::Owner
                  ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)
                  : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666))
{
    // A lock needs no write access: a file this user may only read is locked all the same.
    if (fHandle < 0 && takers == Takers::Everyone && errno == EACCES) {
        fHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fHandle < 0) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = static_cast<int>(fHandle);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fLocked = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return;
        }
        std::this_thread::sleep_for(retryInterval);
    }
}

FileLock::~FileLock()
{
    // Closing the last descriptor of the file releases the lock.
    if (fHandle >= 0) {
        ::close(static_cast<int>(fHandle));
    }
}

} // namespace platform
