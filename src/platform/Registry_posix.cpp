#include "IniText.h"
#include "Registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Each key is an INI file: "Software\Vendor\Product" of the user's store is
// $XDG_CONFIG_HOME/Vendor/Product.ini, of the machine's store the same name under the first
// folder of $XDG_CONFIG_DIRS that holds it (written under the first folder).
namespace platform::registry {
namespace {

namespace fs = std::filesystem;

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

fs::path hiveFolder(Hive hive)
{
    if (hive == Hive::CurrentUser) {
        const std::string configHome = environmentValue("XDG_CONFIG_HOME");
        if (configHome.starts_with('/')) {
            return configHome;
        }
        const std::string home = environmentValue("HOME");
        return fs::path(home.empty() ? "/" : home) / ".config";
    }
    const std::string dirs = environmentValue("XDG_CONFIG_DIRS");
    const std::string first = dirs.substr(0, dirs.find(':'));
    return first.starts_with('/') ? fs::path(first) : fs::path("/etc/xdg");
}

fs::path keyFile(Hive hive, const std::string& keyPath)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= keyPath.size()) {
        std::size_t end = keyPath.find('\\', start);
        if (end == std::string::npos) {
            end = keyPath.size();
        }
        if (end > start) {
            parts.push_back(keyPath.substr(start, end - start));
        }
        start = end + 1;
    }
    if (!parts.empty() && parts.front() == "Software") {
        parts.erase(parts.begin());
    }
    if (parts.empty()) {
        throw RegistryError("Invalid registry key: " + keyPath);
    }
    fs::path file = hiveFolder(hive);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        file /= parts[i];
    }
    return file / (parts.back() + ".ini");
}

// The file a read of the key uses: for the machine's store the first folder of
// $XDG_CONFIG_DIRS that holds the key, as desktop sessions put folders of their own before
// /etc/xdg; writes go to the first folder.
fs::path keyFileToRead(Hive hive, const std::string& keyPath)
{
    const fs::path first = keyFile(hive, keyPath);
    if (hive != Hive::LocalMachine || fs::exists(first)) {
        return first;
    }
    const fs::path relative = first.lexically_relative(hiveFolder(hive));
    std::string dirs = environmentValue("XDG_CONFIG_DIRS");
    if (dirs.empty()) {
        dirs = "/etc/xdg";
    }
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        const std::string folder = dirs.substr(start, end - start);
        if (folder.starts_with('/') && fs::exists(fs::path(folder) / relative)) {
            return fs::path(folder) / relative;
        }
        start = end + 1;
    }
    return first;
}

std::string sectionName(const fs::path& file)
{
    return file.stem().string();
}

// Makes the missing folders of `folder` with `mode`, whatever the process's file mask lets the
// group do (an installation shared with a group widens it).
void makeFolders(const fs::path& folder, mode_t mode)
{
    fs::path level;
    for (const fs::path& part : folder) {
        level /= part;
        ::mkdir(level.c_str(), mode);
    }
}

// Opens (creating when missing) the key's file and its folders; -1 when that is not possible.
// The user's store is the user's alone; the machine's is read by every user.
int openKey(Hive hive, const fs::path& file)
{
    makeFolders(file.parent_path(), hive == Hive::CurrentUser ? 0700 : 0755);
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

// Holds the lock on a key's file, which serialises the writers of the key.
class KeyLock {
public:
    // Opens (creating when missing) and locks the key's file. A writer replaces the file while
    // others wait, so the lock counts only when it is on the file that is there now.
    KeyLock(Hive hive, const fs::path& file, int operation)
    {
        for (;;) {
            fd_ = openKey(hive, file);
            if (fd_ < 0) {
                return;
            }
            while (::flock(fd_, operation) != 0 && errno == EINTR) {
            }
            struct stat opened {};
            struct stat current {};
            if (::fstat(fd_, &opened) == 0 && ::stat(file.c_str(), &current) == 0 &&
                opened.st_dev == current.st_dev && opened.st_ino == current.st_ino) {
                return;
            }
            ::close(fd_);
        }
    }
    ~KeyLock()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    KeyLock(const KeyLock&) = delete;
    KeyLock& operator=(const KeyLock&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    IniEntries entries() const { return parseIni(readAll(fd_)); }

private:
    int fd_ = -1;
};

std::optional<std::string> valueOf(const IniEntries& entries, const std::string& valueName)
{
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& entry) { return entry.first == valueName; });
    return found != entries.end() ? std::optional(found->second) : std::nullopt;
}

void writeAllOrThrow(const fs::path& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw RegistryError("Cannot write " + path.string() + ": " + std::strerror(errno));
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            const int error = errno;
            ::close(fd);
            throw RegistryError("Cannot write " + path.string() + ": " + std::strerror(error));
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        throw RegistryError("Cannot write " + path.string() + ": " + std::strerror(errno));
    }
}

} // namespace

std::optional<std::string> readString(Hive hive, const std::string& keyPath,
                                      const std::string& valueName)
{
    const fs::path file = keyFileToRead(hive, keyPath);
    const KeyLock key(hive, file, LOCK_SH);
    if (key.isOpen()) {
        return valueOf(key.entries(), valueName);
    }
    // A store that cannot be written may still be readable (the machine's, for a user).
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return valueOf(parseIni({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}),
                   valueName);
}

void writeString(Hive hive, const std::string& keyPath, const std::string& valueName,
                 const std::string& value)
{
    const fs::path file = keyFile(hive, keyPath);
    const KeyLock key(hive, file, LOCK_EX);
    if (!key.isOpen()) {
        return;
    }
    // The new text replaces the file in one rename, so a reader never sees half of it and a
    // failed write loses nothing.
    IniEntries entries = key.entries();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& entry) { return entry.first == valueName; });
    if (found != entries.end()) {
        // The programs store the same choice at every start: a value already held costs no
        // write and no wait for the disk.
        if (found->second == value) {
            return;
        }
        found->second = value;
    } else {
        entries.emplace_back(valueName, value);
    }
    const fs::path temporary = file.string() + ".tmp-" + std::to_string(::getpid());
    try {
        writeAllOrThrow(temporary, formatIni(sectionName(file), entries));
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw RegistryError("Cannot write " + file.string() + ": " + std::strerror(error));
    }
}

bool keyExists(Hive hive, const std::string& keyPath)
{
    return fs::exists(keyFileToRead(hive, keyPath));
}

} // namespace platform::registry
