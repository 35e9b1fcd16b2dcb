/*
 * Each function works straight on the path with system calls and keeps nothing between calls: a
 * descriptor opened here is closed before the return.
 */
#include "FileAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool isFileInUse(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // A failure other than a missing name, such as a folder that may not be searched, counts
        // as in use.
        return errno != ENOENT;
    }
    // The permission bits decide for read-only files even where the user (root) could
    // open them anyway.
    if ((info.st_mode & S_IWUSR) == 0) {
        return true;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return true;
    }
    ::close(fd);
    return false;
}

bool appendToFile(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
    // A short write, say 10 of 40 bytes, gives false, and those 10 stay in the file.
    return written == static_cast<ssize_t>(bytes.size());
}

bool addHardLink(const std::string& existing, const std::string& link, std::string* error)
{
    if (::link(existing.c_str(), link.c_str()) == 0) {
        return true;
    }
    if (error != nullptr) {
        *error = link + ": " + std::strerror(errno);
    }
    return false;
}

} // namespace platform
