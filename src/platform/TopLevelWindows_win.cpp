#include "TopLevelWindows.h"

#include <cstdint>
#include <windows.h>

namespace platform {
namespace {

struct WindowSearch {
    DWORD pid = 0;
    std::vector<HWND> windows;
};

BOOL CALLBACK collectVisibleWindow(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // A minimised window keeps its visible style.
    if (owner == search->pid && IsWindowVisible(window)) {
        search->windows.push_back(window);
    }
    return TRUE;
}

// The process's visible top-level windows, topmost first.
std::vector<HWND> visibleWindowsOf(ProcessId pid)
{
    WindowSearch search;
    search.pid = pid;
    EnumWindows(collectVisibleWindow, reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

} // namespace

std::vector<WindowHandle> visibleTopLevelWindows(ProcessId pid)
{
    std::vector<WindowHandle> handles;
    for (const HWND window : visibleWindowsOf(pid)) {
        handles.push_back(reinterpret_cast<std::uintptr_t>(window));
    }
    return handles;
}

bool bringProcessWindowToFront(ProcessId pid)
{
    const std::vector<HWND> windows = visibleWindowsOf(pid);
    if (windows.empty()) {
        return false;
    }
    const HWND window = windows.front();
    // Posted rather than sent: a program that hangs must not hang us.
    if (IsIconic(window)) {
        ShowWindowAsync(window, SW_RESTORE);
    }
    // Windows lets only the thread that has the user's input hand on the foreground; sharing
    // that thread's input state for a moment makes this one count as it.
    const DWORD ownThread = GetCurrentThreadId();
    const DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    const bool attached = foregroundThread != 0 && foregroundThread != ownThread &&
                          AttachThreadInput(ownThread, foregroundThread, TRUE);
    BringWindowToTop(window);
    SetForegroundWindow(window);
    if (attached) {
        AttachThreadInput(ownThread, foregroundThread, FALSE);
    }
    return true;
}

} // namespace platform
