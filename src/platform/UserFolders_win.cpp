/*
 * Finds the user's folders on Windows, letting an environment variable override the system's known
 * folder. Paths stay UTF-16 until withoutTrailingSeparator trims and narrows them. The system
 * calls that fill a buffer are repeated with a larger one until the answer fits.
 */
#include "UserFolders.h"
#include "WideText.h"

#include <windows.h>
// Builds on windows.h.
#include <shlobj.h>

namespace platform {
namespace {

// An unset variable and an empty one both give an empty string.
std::wstring environmentValue(const wchar_t* name)
{
    std::wstring value;
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    while (size > 0) {
        value.resize(size);
        const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
        // On success the length excludes the NUL; when the buffer is too small it is the size
        // needed, NUL included. "C:\Tmp" first asks for 7, then returns 6, which is below 7 and
        // ends the loop. A value that grew in between goes round again.
        if (length < size) {
            value.resize(length);
            return value;
        }
        size = length;
    }
    return {};
}

std::wstring knownFolder(REFKNOWNFOLDERID folder)
{
    wchar_t* path = nullptr;
    std::wstring result;
    if (SHGetKnownFolderPath(folder, 0, nullptr, &path) == S_OK) {
        result = path;
    }
    // The buffer must be released whether or not the call succeeded; freeing null does nothing.
    CoTaskMemFree(path);
    return result;
}

std::string withoutTrailingSeparator(std::wstring path)
{
    // "C:\" keeps its separator: "C:" alone names the drive's current folder.
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') &&
           !(path.size() == 3 && path[1] == L':')) {
        path.pop_back();
    }
    return narrow(path);
}

std::string fromEnvironmentOrKnownFolder(const wchar_t* variable, REFKNOWNFOLDERID folder)
{
    const std::wstring value = environmentValue(variable);
    return withoutTrailingSeparator(value.empty() ? knownFolder(folder) : value);
}

} // namespace

std::string roamingDataPath()
{
    return fromEnvironmentOrKnownFolder(L"APPDATA", FOLDERID_RoamingAppData);
}

std::string localDataPath()
{
    return fromEnvironmentOrKnownFolder(L"LOCALAPPDATA", FOLDERID_LocalAppData);
}

std::string profilePath()
{
    return fromEnvironmentOrKnownFolder(L"USERPROFILE", FOLDERID_Profile);
}

std::string tempPath()
{
    std::wstring path(MAX_PATH + 1, L'\0');
    for (;;) {
        const DWORD length = GetTempPathW(static_cast<DWORD>(path.size()), path.data());
        // A length equal to or above the buffer size means the path did not fit. A failed call
        // returns 0 and so gives an empty path.
        if (length < path.size()) {
            path.resize(length);
            return withoutTrailingSeparator(path);
        }
        path.resize(length + 1);
    }
}

std::string runtimePath()
{
    // Each user has a temp folder of their own under the profile, closed to other users.
    const std::string folder = tempPath() + "\\voltari-runtime";
    // The result is ignored because the folder normally exists from an earlier call.
    CreateDirectoryW(widen(folder).c_str(), nullptr);
    return folder;
}

std::string userName()
{
    std::wstring name(257, L'\0');
    for (;;) {
        // The call overwrites size, so it is set afresh on each pass.
        auto size = static_cast<DWORD>(name.size());
        if (GetUserNameW(name.data(), &size)) {
            // The reported size counts the NUL: "ann" gives 4 and is cut to 3.
            name.resize(size > 0 ? size - 1 : 0);
            return narrow(name);
        }
        // Retrying makes sense only when a larger buffer is asked for; any other failure gives an
        // empty name.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= name.size()) {
            return {};
        }
        name.resize(size);
    }
}

} // namespace platform
