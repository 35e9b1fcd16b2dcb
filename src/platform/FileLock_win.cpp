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

HANDLE openLockFile(const std::string& path, DWORD access, DWORD disposition, DWORD flags)
{
    return CreateFileW(widePath(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

} // namespace

// The file is made with its folder's inherited rights whoever takes it.
FileLock::FileLock(const std::string& path, int timeoutMs, Takers takers)
{
    // A link or junction at the name is opened itself, never what it leads to.
    const DWORD flags = takers == Takers::Everyone ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    HANDLE file = openLockFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, flags);
    // A lock needs no write access: a file this user may only read is locked all the same.
    if (file == INVALID_HANDLE_VALUE && takers == Takers::Everyone &&
        GetLastError() == ERROR_ACCESS_DENIED) {
        file = openLockFile(path, GENERIC_READ, OPEN_EXISTING, flags);
    }
    fHandle = reinterpret_cast<std::intptr_t>(file);
    if (file == INVALID_HANDLE_VALUE) {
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
