#include "FileAccess.h"
#include "WideText.h"

#include <windows.h>

namespace platform {

bool isFileInUse(const std::string& path)
{
    const std::wstring name = widePath(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return true;
    }
    // Without sharing, the open fails while any other handle to the file exists.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return true;
    }
    CloseHandle(file);
    return false;
}

bool appendToFile(const std::string& path, std::string_view bytes)
{
    // Append-only access without the right to write elsewhere: the system puts every write at
    // the end of the file as it is then, whoever else appends meanwhile.
    const HANDLE file = CreateFileW(widePath(path).c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
        written == bytes.size();
    CloseHandle(file);
    return ok;
}

bool addHardLink(const std::string& existing, const std::string& link, std::string* error)
{
    if (CreateHardLinkW(widePath(link).c_str(), widePath(existing).c_str(), nullptr) != 0) {
        return true;
    }
    if (error != nullptr) {
        *error = link + ": " + systemMessage(GetLastError());
    }
    return false;
}

} // namespace platform
