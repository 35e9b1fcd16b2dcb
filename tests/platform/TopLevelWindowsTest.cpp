#include "platform/TopLevelWindows.h"

#include "ChildPath.h"
#include "RunningProgram.h"
#include "Waiting.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

#ifdef _WIN32
#include <cstdint>
#include <windows.h>
#else
#include "X11Desktop.h"
#endif

namespace {

using namespace std::chrono_literals;

class TopLevelWindows : public testing::Test {
protected:
    void SetUp() override
    {
#ifndef _WIN32
        ASSERT_TRUE(x11desktop::available()) << "window tests need an X display (DISPLAY)";
#endif
    }
};

#ifdef _WIN32
HWND asWindow(platform::WindowHandle handle)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}
#endif

std::vector<platform::WindowHandle> waitForWindows(platform::ProcessId pid)
{
    std::vector<platform::WindowHandle> windows;
    waitUntil(
        [&] {
            windows = platform::visibleTopLevelWindows(pid);
            return !windows.empty();
        },
        10s);
    return windows;
}

TEST_F(TopLevelWindows, FindsTheVisibleWindowOfAProcessAndNotItsHiddenOne)
{
    RunningProgram shown(childProgram(), {"window", "visible"});
    RunningProgram hidden(childProgram(), {"window", "hidden"});
    EXPECT_EQ(waitForWindows(shown.pid()).size(), 1u);

    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(platform::visibleTopLevelWindows(hidden.pid()).empty());
    EXPECT_FALSE(platform::bringProcessWindowToFront(hidden.pid()));
    EXPECT_TRUE(platform::visibleTopLevelWindows(platform::currentProcessId()).empty());
}

TEST_F(TopLevelWindows, BringsAProcessWindowToTheFront)
{
    RunningProgram first(childProgram(), {"window", "visible"});
    const std::vector<platform::WindowHandle> firstWindows = waitForWindows(first.pid());
    ASSERT_EQ(firstWindows.size(), 1u);
    RunningProgram second(childProgram(), {"window", "visible"});
    const std::vector<platform::WindowHandle> secondWindows = waitForWindows(second.pid());
    ASSERT_EQ(secondWindows.size(), 1u);

    EXPECT_TRUE(platform::bringProcessWindowToFront(first.pid()));
#ifdef _WIN32
    EXPECT_TRUE(waitUntil([&] { return GetForegroundWindow() == asWindow(firstWindows[0]); }, 5s));
#else
    // A window manager acts on the request a moment later.
    EXPECT_TRUE(waitUntil(
        [&] {
            return x11desktop::isAbove(firstWindows[0], secondWindows[0]) &&
                   x11desktop::inputFocus() == firstWindows[0];
        },
        5s));
#endif
}

#ifdef _WIN32
TEST_F(TopLevelWindows, RestoresAMinimisedWindowAndStillCountsItAsVisible)
{
    RunningProgram shown(childProgram(), {"window", "visible"});
    const std::vector<platform::WindowHandle> windows = waitForWindows(shown.pid());
    ASSERT_EQ(windows.size(), 1u);
    const HWND window = asWindow(windows[0]);
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(waitUntil([&] { return IsIconic(window) != FALSE; }, 5s));
    EXPECT_EQ(platform::visibleTopLevelWindows(shown.pid()), windows);

    EXPECT_TRUE(platform::bringProcessWindowToFront(shown.pid()));
    EXPECT_TRUE(waitUntil([&] { return IsIconic(window) == FALSE; }, 5s));
}
#endif

} // namespace
