#include "FileLock.h"
#include "WideText.h"

#include <chrono>
#include <thread>
#include <windows.h>

namespace platform {

namespace {

constexpr auto retryInterval = std::chrono::milliseconds(5);

HANDLE handleOf(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

FileLock::FileLock(const std::string& path, int timeoutMs)
    : fHandle(reinterpret_cast<std::intptr_t>(
          CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr)))
{
    if (handleOf(fHandle) == INVALID_HANDLE_VALUE) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        OVERLAPPED whole{};
        if (LockFileEx(handleOf(fHandle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                       MAXDWORD, MAXDWORD, &whole)) {
            fLocked = true;
            return;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION ||
            std::chrono::steady_clock::now() >= deadline) {
            return;
        }
        std::this_thread::sleep_for(retryInterval);
    }
}

FileLock::~FileLock()
{
    // Closing the handle releases the lock.
    if (handleOf(fHandle) != INVALID_HANDLE_VALUE) {
        CloseHandle(handleOf(fHandle));
    }
}

} // namespace platform
