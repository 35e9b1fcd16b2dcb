/*
 * Creates one top-level window and runs its message loop; a hidden window differs only in that
 * ShowWindow is skipped. Exit code 101 means the setup failed, 102 that the loop ended.
 */
#include "ChildWindow.h"

#include <cstdlib>
#include <windows.h>

void runChildWindow(bool visible)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"VoltariPlatformChild";
    if (RegisterClassW(&windowClass) == 0) {
        std::exit(101);
    }
    const HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, L"platform-child", WS_OVERLAPPEDWINDOW, 10,
                        10, 200, 100, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        std::exit(101);
    }
    if (visible) {
        ShowWindow(window, SW_SHOWNORMAL);
    }
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 for an error, so both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    std::exit(102);
}
