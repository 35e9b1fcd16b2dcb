/*
 * Points standard output and error at the console of the parent process, each only if it has no
 * handle yet.
 */
#include "ParentConsole.h"

#include <cstdio>
#include <windows.h>

namespace platform {

namespace {

bool leadsNowhere(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

} // namespace

void useParentConsole()
{
    // Both are checked before attaching, since AttachConsole can itself change the standard
    // handles.
    const bool output = leadsNowhere(STD_OUTPUT_HANDLE);
    const bool error = leadsNowhere(STD_ERROR_HANDLE);
    if ((!output && !error) || !AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    if (output) {
        std::freopen("CONOUT$", "w", stdout);
    }
    if (error) {
        std::freopen("CONOUT$", "w", stderr);
    }
}

} // namespace platform
