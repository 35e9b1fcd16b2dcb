/*
 * Finds the user's folders from environment variables, falling back to the password database or to
 * fixed places below the home and temp folders. Relative values of the XDG variables and TMPDIR
 * count as unset. Only runtimePath touches the disk, creating its folder when XDG_RUNTIME_DIR
 * gives none.
 */
#include "UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Stops at one character so that the root survives: "/home/ann//" becomes "/home/ann", but "/"
// stays.
std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string passwordEntryHome()
{
    // The entry lives in static storage that a later lookup may overwrite, so the path is copied
    // out at once.
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

} // namespace

std::string profilePath()
{
    const std::string home = environmentValue("HOME");
    return withoutTrailingSlash(home.empty() ? passwordEntryHome() : home);
}

std::string roamingDataPath()
{
    const std::string dataHome = environmentValue("XDG_DATA_HOME");
    // The base directory rules ignore a relative value.
    if (dataHome.starts_with('/')) {
        return withoutTrailingSlash(dataHome);
    }
    return profilePath() + "/.local/share";
}

std::string localDataPath()
{
    return roamingDataPath();
}

std::string tempPath()
{
    const std::string tmp = environmentValue("TMPDIR");
    return withoutTrailingSlash(tmp.starts_with('/') ? tmp : "/tmp");
}

std::string runtimePath()
{
    const std::string runtime = environmentValue("XDG_RUNTIME_DIR");
    if (runtime.starts_with('/')) {
        return withoutTrailingSlash(runtime);
    }
    const std::string fallback = tempPath() + "/voltari-runtime-" + std::to_string(::getuid());
    ::mkdir(fallback.c_str(), 0700);
    // The temp folder is shared: use the folder only when it is ours and closed to others.
    struct stat info {};
    // lstat does not follow a symbolic link, so a link under this name is turned down. Mode 0700 &
    // 077 is 0 and passes; 0750 leaves 050 and fails.
    if (::lstat(fallback.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::getuid() && (info.st_mode & 077) == 0) {
        return fallback;
    }
    const std::string privateFolder = profilePath() + "/.voltari-runtime";
    ::mkdir(privateFolder.c_str(), 0700);
    return privateFolder;
}

std::string userName()
{
    // The password database comes first; USER counts only when it has no entry.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name) {
        return entry->pw_name;
    }
    return environmentValue("USER");
}

} // namespace platform
