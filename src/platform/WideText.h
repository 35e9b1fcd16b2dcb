#pragma once

#include <string>
#include <string_view>

// UTF-8 at the OS layer's interface, UTF-16 towards the Windows API. Windows code only.
namespace platform {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// The system's text for an error code (GetLastError, LSTATUS), without the closing line break.
std::string systemMessage(unsigned long errorCode);

} // namespace platform
