#pragma once

#include <string>

namespace platform {

// Sets a variable of this process's environment, seen by later reads and by the programs it
// starts. `value` is UTF-8 and reaches Windows whole, also outside the ANSI code page (a profile
// folder named in Cyrillic). False when the system refuses it.
bool setEnvironmentVariable(const std::string& name, const std::string& value);

} // namespace platform
