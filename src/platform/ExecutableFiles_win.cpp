#include "ExecutableFiles.h"
#include "WideText.h"

#include <windows.h>

namespace platform {

// Windows runs a program whatever its file's permissions: only whether it can be read is left
// to tell.
bool makeExecutableIfProgram(const std::string& path)
{
    const HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

} // namespace platform
