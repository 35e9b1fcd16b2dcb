#include "ProcessEnd.h"

#include <cstdio>
#include <iostream>
#include <windows.h>

namespace platform {

void endProcess(int exitCode)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    // Not reached: the call ends the calling process too.
    ExitProcess(static_cast<UINT>(exitCode));
}

} // namespace platform
