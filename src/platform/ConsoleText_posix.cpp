/*
 * Hands the bytes back unchanged, whether valid UTF-8 or not.
 */
#include "ConsoleText.h"

namespace platform {

std::string consoleOutputToUtf8(const std::string& bytes)
{
    return bytes;
}

} // namespace platform
