#include "DurableFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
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

// syncfs writes everything the file system holds in its cache, names and folders included: one
// call per file system the files live on.
bool syncFileSystemsOf(const std::vector<std::string>& paths, std::string* error)
{
    std::set<dev_t> done;
    for (const std::string& path : paths) {
        struct stat facts {};
        if (::stat(path.c_str(), &facts) != 0) {
            return fail(error, path, errno);
        }
        if (!done.insert(facts.st_dev).second) {
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return fail(error, path, errno);
        }
        const int result = ::syncfs(fd);
        const int code = errno;
        ::close(fd);
        if (result != 0) {
            return fail(error, path, code);
        }
    }
    return true;
}

} // namespace

void startWritingToDisk(int descriptor, long long offset, long long length)
{
    ::sync_file_range(descriptor, offset, length, SYNC_FILE_RANGE_WRITE);
}

bool flushFilesToDisk(const std::vector<std::string>& paths, std::string* error)
{
    return syncFileSystemsOf(paths, error);
}

bool renameAllDurably(const std::vector<std::pair<std::string, std::string>>& renames,
                      std::string* error)
{
    std::vector<std::string> targets;
    targets.reserve(renames.size());
    for (const auto& [from, to] : renames) {
        if (!renameReplacing(from, to, error)) {
            return false;
        }
        targets.push_back(to);
    }
    return syncFileSystemsOf(targets, error);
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
