#include "DurableFiles.h"
#include "NoLinkFiles.h"
#include "WideText.h"

#include <chrono>
#include <io.h>
#include <thread>
#include <windows.h>

namespace platform {

namespace {

bool fail(std::string* error, const std::string& path)
{
    const DWORD code = GetLastError();
    if (error != nullptr) {
        *error = path + ": " + systemMessage(code);
    }
    return false;
}

} // namespace

bool flushFileToDisk(const std::string& path, std::string* error)
{
    // FlushFileBuffers needs write access; the sharing lets the writer's own handle stay open.
    const HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return fail(error, path);
    }
    const bool flushed = FlushFileBuffers(file) != 0;
    const bool result = flushed || fail(error, path);
    CloseHandle(file);
    return result;
}

bool renameDurably(const std::string& from, const std::string& to, std::string* error)
{
    // Write-through: the move returns only once it is on the disk.
    if (MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        return fail(error, to);
    }
    return true;
}

bool renameReplacing(const std::string& from, const std::string& to, std::string* error)
{
    // A reader that has `to` open without delete sharing (every QFile) keeps Windows from
    // replacing it until it closes it, which readers of small files do at once: the move is
    // tried again for a moment before it counts as failed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING) ==
           0) {
        const DWORD code = GetLastError();
        if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) ||
            std::chrono::steady_clock::now() >= deadline) {
            SetLastError(code);
            return fail(error, to);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void startWritingToDisk(int, long long, long long)
{}

bool flushFilesToDisk(const std::vector<std::string>& paths, std::string* error)
{
    for (const std::string& path : paths) {
        if (!flushFileToDisk(path, error)) {
            return false;
        }
    }
    return true;
}

bool writeFilesToDisk(const std::vector<std::pair<std::string, std::string>>& files,
                      std::string* error)
{
    for (const auto& [path, bytes] : files) {
        const int fd = createReplacingFile(path, error);
        if (fd < 0) {
            return false;
        }
        const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
        DWORD written = 0;
        const bool done = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                    nullptr) != 0 &&
                          written == bytes.size() && FlushFileBuffers(file) != 0;
        const bool result = done || fail(error, path);
        closeFile(fd);
        if (!result) {
            return false;
        }
    }
    return true;
}

bool renameAllDurably(const std::vector<std::pair<std::string, std::string>>& renames,
                      std::string* error)
{
    for (const auto& [from, to] : renames) {
        if (!renameDurably(from, to, error)) {
            return false;
        }
    }
    return true;
}

bool removeAllDurably(const std::vector<std::string>& paths, std::string* error)
{
    // NTFS logs changes to names in the order they are made, and a later write-through move
    // commits the log up to itself, so the removals reach the disk before any later rename.
    for (const std::string& path : paths) {
        if (DeleteFileW(widePath(path).c_str()) == 0 && GetLastError() != ERROR_FILE_NOT_FOUND &&
            GetLastError() != ERROR_PATH_NOT_FOUND) {
            return fail(error, path);
        }
    }
    return true;
}

} // namespace platform
