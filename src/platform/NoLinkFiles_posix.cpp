#include "NoLinkFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr int newFileFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

int fail(std::string* error, const std::string& path, int code)
{
    if (error != nullptr) {
        *error = path + ": " + std::strerror(code);
    }
    return -1;
}

bool refuse(std::string* error, const std::string& path, int code)
{
    fail(error, path, code);
    return false;
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fFd(fd)
    {}
    ~Descriptor()
    {
        if (fFd >= 0) {
            ::close(fFd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fFd; }

private:
    int fFd;
};

bool removeEntries(int folder, const std::string& path, std::string* error);

// Removes one entry of an open folder. A folder is opened without following a link, so one
// swapped for a link after it was seen is removed as the link it now is.
bool removeEntry(int folder, const std::string& name, const std::string& path, std::string* error)
{
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT || refuse(error, path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        const int inner =
            ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner >= 0) {
            if (!removeEntries(inner, path, error)) {
                return false;
            }
            if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
                return true;
            }
            if (errno != ENOTDIR) {
                return refuse(error, path, errno);
            }
        } else if (errno != ELOOP && errno != ENOTDIR) {
            return refuse(error, path, errno);
        }
    }
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) {
        return true;
    }
    return refuse(error, path, errno);
}

// Removes everything in the folder open at `fd`, which it closes.
bool removeEntries(int fd, const std::string& path, std::string* error)
{
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        const int code = errno;
        ::close(fd);
        return refuse(error, path, code);
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    bool removed = true;
    for (const std::string& name : names) {
        removed = removeEntry(::dirfd(listing), name, path + "/" + name, error) && removed;
    }
    ::closedir(listing);
    return removed;
}

} // namespace

int createUniqueFile(const std::string& prefix, std::string* path, std::string* error)
{
    for (;;) {
        const std::string name = uniqueName(prefix);
        const int fd = ::open(name.c_str(), newFileFlags, 0666);
        if (fd >= 0) {
            *path = name;
            return fd;
        }
        // A name taken already (planted in advance by a good guess) is simply not used.
        if (errno != EEXIST) {
            return fail(error, name, errno);
        }
    }
}

int createReplacingFile(const std::string& path, std::string* error)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return fail(error, path, errno);
    }
    const int fd = ::open(path.c_str(), newFileFlags, 0666);
    return fd >= 0 ? fd : fail(error, path, errno);
}

int openPlainFile(const std::string& path, bool forWriting, std::string* error)
{
    // Not blocking: opening a pipe planted under the name would wait for a writer.
    const int fd = ::open(path.c_str(),
                          (forWriting ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return fail(error, path, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        if (error != nullptr) {
            *error = path + ": not a plain file with one name";
        }
        return -1;
    }
    return fd;
}

bool writeAll(int descriptor, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

bool closeFile(int descriptor)
{
    return ::close(descriptor) == 0;
}

bool removeFileBelow(const std::string& base, const std::string& relative, std::string* error)
{
    const std::vector<std::string> parts = pathSegments(relative, "/");
    if (parts.empty() || std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
            return part == "." || part == "..";
        })) {
        return refuse(error, base + "/" + relative, EINVAL);
    }
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return refuse(error, base, errno);
    }
    std::string path = base;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        path += "/" + parts[i];
        const int inner =
            ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int code = errno;
        ::close(fd);
        if (inner < 0) {
            return code == ENOENT || refuse(error, path, code);
        }
        fd = inner;
    }
    const Descriptor folder(fd);
    path += "/" + parts.back();
    return ::unlinkat(folder.get(), parts.back().c_str(), 0) == 0 || errno == ENOENT ||
           refuse(error, path, errno);
}

bool removeTree(const std::string& folder, std::string* error)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return true;
        }
        if (errno != ELOOP && errno != ENOTDIR) {
            return refuse(error, folder, errno);
        }
        return ::unlink(folder.c_str()) == 0 || errno == ENOENT || refuse(error, folder, errno);
    }
    if (!removeEntries(fd, folder, error)) {
        return false;
    }
    // rmdir never follows a link: one swapped in now is refused, and what it leads to stays.
    return ::rmdir(folder.c_str()) == 0 || errno == ENOENT || refuse(error, folder, errno);
}

} // namespace platform
