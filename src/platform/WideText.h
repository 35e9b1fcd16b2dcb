#pragma once

#include <string>
#include <string_view>

// UTF-8 at the OS layer's interface, UTF-16 towards the Windows API. Windows code only.
namespace platform {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// A file name for the Windows API: UTF-16, and past the old limit of 260 characters in the form
// that lifts it ("\\?\C:\...", "\\?\UNC\server\share\..."), made whole and with
// backslashes, which that form requires. Shorter names stay as they are.
std::wstring widePath(std::string_view path);

// The system's text for an error code (GetLastError, LSTATUS), without the closing line break.
std::string systemMessage(unsigned long errorCode);

} // namespace platform
