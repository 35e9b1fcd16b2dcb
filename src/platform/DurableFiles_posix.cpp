#include "DurableFiles.h"
#include "NoLinkFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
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

// Flushes many files side by side: the file system joins flushes that wait at the same time
// into one journal commit, so a batch costs about as much as a few files. Each file is flushed on
// its own (never the whole file system), so nothing waits for what other programs wrote. The
// threads are kept from one batch to the next: a download flushes a batch every tenth of a
// second. One batch at a time; callers on other threads wait for their turn.
class FlushWorkers {
public:
    ~FlushWorkers()
    {
        {
            const std::lock_guard guard(fLock);
            fEnding = true;
        }
        fChanged.notify_all();
        for (std::thread& worker : fWorkers) {
            worker.join();
        }
    }

    // False with the first failure's reason when a file could not be flushed.
    bool flush(const std::vector<std::string>& paths, int flags, std::string* error)
    {
        const std::lock_guard turn(fTurn);
        {
            const std::lock_guard guard(fLock);
            fPaths = &paths;
            fFlags = flags;
            fNext = 0;
            fFailed = false;
            ++fBatch;
            while (fWorkers.size() + 1 < std::min(paths.size(), maximumWorkers)) {
                fWorkers.emplace_back([this] { serve(); });
            }
        }
        fChanged.notify_all();
        work();
        std::unique_lock guard(fLock);
        // Every worker has left the batch once it is done and none is inside it.
        fDone.wait(guard, [this] { return fBusy == 0; });
        fPaths = nullptr;
        if (fFailed && error != nullptr) {
            *error = fFirstError;
        }
        return !fFailed;
    }

private:
    static constexpr std::size_t maximumWorkers = 16;

    void serve()
    {
        std::uint64_t served = 0;
        std::unique_lock guard(fLock);
        for (;;) {
            fChanged.wait(guard,
                          [&] { return fEnding || (fPaths != nullptr && fBatch != served); });
            if (fEnding) {
                return;
            }
            served = fBatch;
            ++fBusy;
            guard.unlock();
            work();
            guard.lock();
            if (--fBusy == 0) {
                fDone.notify_all();
            }
        }
    }

    void work()
    {
        const std::vector<std::string>& paths = *fPaths;
        for (std::size_t i = fNext++; i < paths.size(); i = fNext++) {
            std::string reason;
            if (!flushPath(paths[i], fFlags, &reason)) {
                const std::lock_guard guard(fLock);
                if (!fFailed) {
                    fFailed = true;
                    fFirstError = reason;
                }
            }
        }
    }

    std::mutex fTurn;
    std::mutex fLock;
    std::condition_variable fChanged;
    std::condition_variable fDone;
    std::vector<std::thread> fWorkers;
    const std::vector<std::string>* fPaths = nullptr;
    int fFlags = 0;
    std::atomic<std::size_t> fNext{0};
    std::uint64_t fBatch = 0;
    int fBusy = 0;
    bool fFailed = false;
    std::string fFirstError;
    bool fEnding = false;
};

bool flushEachInParallel(const std::vector<std::string>& paths, int flags, std::string* error)
{
    static FlushWorkers workers;
    return workers.flush(paths, flags, error);
}

bool writeFile(const std::string& path, const std::string& bytes, std::string* error)
{
    const int fd = createReplacingFile(path, error);
    if (fd < 0) {
        return false;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            const int code = count < 0 ? errno : EIO;
            ::close(fd);
            return fail(error, path, code);
        }
        written += static_cast<std::size_t>(count);
    }
    return ::close(fd) == 0 || fail(error, path, errno);
}

} // namespace

void startWritingToDisk(int descriptor, long long offset, long long length)
{
    ::sync_file_range(descriptor, offset, length, SYNC_FILE_RANGE_WRITE);
}

bool writeFilesToDisk(const std::vector<std::pair<std::string, std::string>>& files,
                      std::string* error)
{
    // Written one after the other: files made side by side in one folder wait for each other,
    // and a write that is flushed at once costs the file system more than flushes joined later.
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : files) {
        if (!writeFile(path, bytes, error)) {
            return false;
        }
        paths.push_back(path);
    }
    return flushEachInParallel(paths, 0, error);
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
