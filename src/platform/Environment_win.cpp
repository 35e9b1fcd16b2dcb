#include "Environment.h"
#include "WideText.h"

#include <cstdlib>

namespace platform {

bool setEnvironmentVariable(const std::string& name, const std::string& value)
{
    // The C runtime's wide call keeps its own copies (read by _wgetenv) and the process's block
    // (read by GetEnvironmentVariableW and handed to children) in step.
    return _wputenv_s(widen(name).c_str(), widen(value).c_str()) == 0;
}

} // namespace platform
