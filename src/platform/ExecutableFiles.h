#pragma once

#include <string>

namespace platform {

// Downloaded files carry no file modes. Where the system needs an execute permission, a file
// that begins like a program (an ELF header or "#!") gets one; elsewhere nothing happens.
// False when the file cannot be read or its permissions cannot be changed.
bool makeExecutableIfProgram(const std::string& path);

} // namespace platform
