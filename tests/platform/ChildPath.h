#pragma once

#include <string>

// The helper program the OS layer's tests start.
inline std::string childProgram()
{
    return PLATFORM_CHILD_PATH;
}
