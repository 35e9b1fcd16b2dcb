#include "platform/TopLevelWindows.h"

#include "ChildPath.h"
#include "RunningProgram.h"
#include "Waiting.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

#ifndef _WIN32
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
#ifndef _WIN32
    EXPECT_TRUE(x11desktop::isAbove(firstWindows[0], secondWindows[0]));
    EXPECT_EQ(x11desktop::inputFocus(), firstWindows[0]);
#endif
}

} // namespace
