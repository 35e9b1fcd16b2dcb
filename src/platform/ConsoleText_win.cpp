#include "ConsoleText.h"
#include "WideText.h"

#include <windows.h>

namespace platform {

std::string consoleOutputToUtf8(const std::string& bytes)
{
    if (bytes.empty()) {
        return {};
    }
    // A child started by a process with a console shares that console and its code page; a
    // process without one (0) starts its children on consoles of their own, in the OEM code page.
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0) {
        codePage = GetOEMCP();
    }
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0) {
        return bytes;
    }
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), length);
    return narrow(text);
}

} // namespace platform
