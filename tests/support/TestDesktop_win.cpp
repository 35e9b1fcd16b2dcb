#include "TestDesktop.h"

#include <algorithm>
#include <windows.h>

namespace testdesktop {

namespace {

HWND handleOf(platform::WindowHandle window)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

platform::WindowHandle idOf(HWND window)
{
    return static_cast<platform::WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

BOOL CALLBACK collect(HWND window, LPARAM context)
{
    reinterpret_cast<std::vector<platform::WindowHandle>*>(context)->push_back(idOf(window));
    return TRUE;
}

} // namespace

// Windows always has its desktop and its window manager.
bool available()
{
    return true;
}

bool windowManagerRuns()
{
    return true;
}

std::vector<platform::WindowHandle> stackingOrder()
{
    // EnumWindows goes from the top of the order down.
    std::vector<platform::WindowHandle> windows;
    EnumWindows(collect, reinterpret_cast<LPARAM>(&windows));
    std::reverse(windows.begin(), windows.end());
    return windows;
}

bool isAbove(platform::WindowHandle upper, platform::WindowHandle lower)
{
    const std::vector<platform::WindowHandle> order = stackingOrder();
    const auto upperAt = std::find(order.begin(), order.end(), upper);
    const auto lowerAt = std::find(order.begin(), order.end(), lower);
    return upperAt != order.end() && lowerAt != order.end() && upperAt > lowerAt;
}

platform::WindowHandle inputFocus()
{
    return idOf(GetForegroundWindow());
}

std::string windowTitle(platform::WindowHandle window)
{
    wchar_t title[512] = {};
    const int length = GetWindowTextW(handleOf(window), title, 512);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, title, length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, title, length, text.data(), bytes, nullptr, nullptr);
    return text;
}

std::string describe()
{
    std::string text = "windows, bottom first:\n";
    for (const platform::WindowHandle window : stackingOrder()) {
        if (IsWindowVisible(handleOf(window))) {
            DWORD pid = 0;
            GetWindowThreadProcessId(handleOf(window), &pid);
            text += "  " + std::to_string(window) + " \"" + windowTitle(window) + "\" process " +
                    std::to_string(pid) +
                    (handleOf(window) == GetForegroundWindow() ? " (foreground)\n" : "\n");
        }
    }
    return text;
}

} // namespace testdesktop
