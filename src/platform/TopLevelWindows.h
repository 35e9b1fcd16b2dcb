#pragma once

#include "Processes.h"

#include <cstdint>
#include <vector>

// Top-level windows on the user's desktop.
namespace platform {

using WindowHandle = std::uint64_t;

// The visible top-level windows that belong to a process; empty when there are none or no
// desktop can be reached.
std::vector<WindowHandle> visibleTopLevelWindows(ProcessId pid);

// Brings the process's first top-level window to the front, restoring it when minimised.
// False when the process has no such window.
bool bringProcessWindowToFront(ProcessId pid);

} // namespace platform
