#include "NoLinkFiles.h"
#include "WideText.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <fcntl.h>
#include <io.h>
#include <vector>
#include <windows.h>

namespace platform {

namespace {

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int fail(std::string* error, const std::string& path)
{
    const DWORD code = GetLastError();
    if (error != nullptr) {
        *error = path + ": " + systemMessage(code);
    }
    return -1;
}

bool refuse(std::string* error, const std::string& path)
{
    fail(error, path);
    return false;
}

bool isMissing(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle)
        : fHandle(handle)
    {}
    ~Handle()
    {
        if (valid()) {
            CloseHandle(fHandle);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return fHandle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return fHandle; }

private:
    HANDLE fHandle;
};

int toDescriptor(HANDLE file, const std::string& path, std::string* error)
{
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        if (error != nullptr) {
            *error = path + ": no descriptor for the file";
        }
    }
    return fd;
}

// Shared for deletion, so that a file kept open can still be renamed into place.
HANDLE createNew(const std::string& path)
{
    return CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, shareAll, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// A folder held open without sharing deletion, so that no one can rename it or swap it for a
// junction while it is held. A reparse point (junction or link) is refused unless `follow`.
HANDLE openFolder(const std::string& path, bool follow)
{
    const HANDLE folder = CreateFileW(
        widePath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return folder;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(folder, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (!follow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
        CloseHandle(folder);
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return INVALID_HANDLE_VALUE;
    }
    return folder;
}

// Deletes the entry at `path` itself through a handle to it: a link or junction goes, never
// what it leads to; a read-only file loses that mark first. A folder must be empty.
bool deleteEntry(const std::string& path, std::string* error)
{
    const Handle entry(
        CreateFileW(widePath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                    shareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!entry.valid()) {
        return isMissing(GetLastError()) || refuse(error, path);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(entry.get(), &info) == 0) {
        return refuse(error, path);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY;
        if (basic.FileAttributes == 0) {
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        SetFileInformationByHandle(entry.get(), FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(entry.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0 ||
           refuse(error, path);
}

bool removeFolderTree(const std::string& path, std::string* error);

bool removeEntries(const std::string& path, std::string* error)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(widePath(path + "/*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND || refuse(error, path);
    }
    std::vector<WIN32_FIND_DATAW> entries;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            entries.push_back(found);
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    bool removed = true;
    for (const WIN32_FIND_DATAW& entry : entries) {
        const std::string inner = path + "/" + narrow(entry.cFileName);
        const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                              (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        removed =
            (isFolder ? removeFolderTree(inner, error) : deleteEntry(inner, error)) && removed;
    }
    return removed;
}

// A folder is held while its entries go; one that turned into a link or junction since it was
// listed is removed as the link it now is.
bool removeFolderTree(const std::string& path, std::string* error)
{
    {
        const Handle folder(openFolder(path, false));
        if (!folder.valid()) {
            const DWORD code = GetLastError();
            if (isMissing(code)) {
                return true;
            }
            return deleteEntry(path, error);
        }
        if (!removeEntries(path, error)) {
            return false;
        }
    }
    return deleteEntry(path, error);
}

} // namespace

int createUniqueFile(const std::string& prefix, std::string* path, std::string* error)
{
    for (;;) {
        const std::string name = uniqueName(prefix);
        const HANDLE file = createNew(name);
        if (file != INVALID_HANDLE_VALUE) {
            *path = name;
            return toDescriptor(file, name, error);
        }
        // A name taken already (planted in advance by a good guess) is simply not used.
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            return fail(error, name);
        }
    }
}

int createReplacingFile(const std::string& path, std::string* error)
{
    if (!deleteEntry(path, error)) {
        return -1;
    }
    const HANDLE file = createNew(path);
    return file != INVALID_HANDLE_VALUE ? toDescriptor(file, path, error) : fail(error, path);
}

int openPlainFile(const std::string& path, bool forWriting, std::string* error)
{
    const DWORD access = GENERIC_READ | (forWriting ? GENERIC_WRITE : 0);
    const HANDLE file = CreateFileW(widePath(path).c_str(), access, shareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return fail(error, path);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || GetFileInformationByHandle(file, &info) == 0 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        info.nNumberOfLinks != 1) {
        CloseHandle(file);
        if (error != nullptr) {
            *error = path + ": not a plain file with one name";
        }
        return -1;
    }
    return toDescriptor(file, path, error);
}

bool writeAll(int descriptor, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - written, 1u << 30);
        const int count = _write(descriptor, bytes.data() + written, static_cast<unsigned>(chunk));
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

bool closeFile(int descriptor)
{
    return _close(descriptor) == 0;
}

bool removeFileBelow(const std::string& base, const std::string& relative, std::string* error)
{
    const std::vector<std::string> parts = pathSegments(relative, "/\\");
    if (parts.empty() || std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
            return part == "." || part == "..";
        })) {
        SetLastError(ERROR_INVALID_NAME);
        return refuse(error, base + "/" + relative);
    }
    // Every folder on the way stays held until the file is gone.
    std::deque<Handle> held;
    std::string path = base;
    held.emplace_back(openFolder(path, true));
    for (std::size_t i = 0;; ++i) {
        if (!held.back().valid()) {
            // Only a name that is not there at all means the file is gone already: a link the
            // system would not open as a folder is there.
            const DWORD code = GetLastError();
            if (isMissing(code) &&
                GetFileAttributesW(widePath(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
                return true;
            }
            SetLastError(code);
            return refuse(error, path);
        }
        path += "/" + parts[i];
        if (i + 1 == parts.size()) {
            break;
        }
        held.emplace_back(openFolder(path, false));
    }
    return deleteEntry(path, error);
}

bool removeTree(const std::string& folder, std::string* error)
{
    return removeFolderTree(folder, error);
}

} // namespace platform
