#pragma once

#include <string>

namespace platform {

// What a console program (ping) wrote to a pipe, as UTF-8. On Windows such programs write in the
// console's output code page, the OEM one for a console of their own, not in the ANSI code page;
// elsewhere they write in the locale's encoding, which is UTF-8.
std::string consoleOutputToUtf8(const std::string& bytes);

} // namespace platform
