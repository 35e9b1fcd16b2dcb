#include "DurableFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

bool fail(std::string* error, const std::string& path, int code)
{
    if (error != nullptr) {
        *error = path + ": " + std::strerror(code);
    }
    return false;
}

// fsync also writes the data of other descriptors on the same file, and Linux allows it on a
// read-only one, so a file without write permission can be flushed as well.
bool flushPath(const std::string& path, int flags, std::string* error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) {
        return fail(error, path, errno);
    }
    const int result = ::fsync(fd);
    const int code = errno;
    ::close(fd);
    return result == 0 || fail(error, path, code);
}

std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Many files are flushed side by side: the file system joins flushes that wait at the same time
// into one journal commit, so a batch costs about as much as a few files. Each file is flushed on
// its own (never the whole file system), so nothing waits for what other programs wrote.
bool flushEachInParallel(const std::vector<std::string>& paths, int flags, std::string* error)
{
    constexpr std::size_t maximumWorkers = 16;
    std::atomic<std::size_t> next{0};
    std::mutex failure;
    std::string firstError;
    bool failed = false;
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            std::string reason;
            if (!flushPath(paths[i], flags, &reason)) {
                const std::lock_guard guard(failure);
                if (!failed) {
                    failed = true;
                    firstError = reason;
                }
            }
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < std::min(paths.size(), maximumWorkers); ++i) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread& worker : workers) {
        worker.join();
    }
    if (failed && error != nullptr) {
        *error = firstError;
    }
    return !failed;
}

} // namespace

void startWritingToDisk(int descriptor, long long offset, long long length)
{
    ::sync_file_range(descriptor, offset, length, SYNC_FILE_RANGE_WRITE);
}

bool flushFilesToDisk(const std::vector<std::string>& paths, std::string* error)
{
    return flushEachInParallel(paths, 0, error);
}

bool renameAllDurably(const std::vector<std::pair<std::string, std::string>>& renames,
                      std::string* error)
{
    std::set<std::string> folders;
    for (const auto& [from, to] : renames) {
        if (!renameReplacing(from, to, error)) {
            return false;
        }
        folders.insert(folderOf(to));
    }
    return flushEachInParallel({folders.begin(), folders.end()}, O_DIRECTORY, error);
}

bool removeAllDurably(const std::vector<std::string>& paths, std::string* error)
{
    std::set<std::string> folders;
    for (const std::string& path : paths) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            return fail(error, path, errno);
        }
        folders.insert(folderOf(path));
    }
    return flushEachInParallel({folders.begin(), folders.end()}, O_DIRECTORY, error);
}

bool flushFileToDisk(const std::string& path, std::string* error)
{
    return flushPath(path, 0, error);
}

bool renameReplacing(const std::string& from, const std::string& to, std::string* error)
{
    return std::rename(from.c_str(), to.c_str()) == 0 || fail(error, to, errno);
}

bool renameDurably(const std::string& from, const std::string& to, std::string* error)
{
    if (!renameReplacing(from, to, error)) {
        return false;
    }
    // A rename lives in the folder's entries: until the folder is flushed a power cut can undo it.
    return flushPath(folderOf(to), O_DIRECTORY, error);
}

} // namespace platform
