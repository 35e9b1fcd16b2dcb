#include "GroupSharing.h"

#include <sys/stat.h>

namespace platform {

bool shareNewFilesWithGroupOf(const std::string& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        (info.st_mode & S_ISGID) == 0) {
        return false;
    }
    const mode_t mask = ::umask(0);
    ::umask((mask & ~S_IRWXG) | ((mask & S_IRWXU) >> 3));
    return true;
}

} // namespace platform
