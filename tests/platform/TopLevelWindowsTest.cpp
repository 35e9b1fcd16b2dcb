/*
 * Starts child programs that own a visible or a hidden window, then checks that windows are found
 * by process id and that a process's window can be brought to the front. Windows appear and move
 * some time after the request, so the tests poll for the expected state instead of checking it
 * once. Outside Windows they need an X display, and one test runs a private X server with its own
 * window manager so that it can kill the manager.
 */
#include "platform/TopLevelWindows.h"

#include "ChildPath.h"
#include "RunningProgram.h"
#include "TestSandbox.h"
#include "Waiting.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

#ifdef _WIN32
#include <cstdint>
#include <windows.h>
#else
#include "TestDesktop.h"

#include <fstream>
#include <optional>
#endif

namespace {

using namespace std::chrono_literals;

class TopLevelWindows : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so without a display each test
    // fails with this message instead of timing out.
    void SetUp() override
    {
#ifndef _WIN32
        ASSERT_TRUE(testdesktop::available()) << "window tests need an X display (DISPLAY)";
#endif
    }
};

#ifdef _WIN32
HWND asWindow(platform::WindowHandle handle)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}
#endif

// Returns as soon as at least one window is seen, with the list from that last poll. After ten
// seconds without one the list is empty, so callers check its size.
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

    // The absence of a window cannot be waited for. The pause gives the hidden child time to
    // create its window; without it the checks could pass merely because no window existed yet.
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
    // The second program starts once the first one's window is up, so there is a later window for
    // the first to be raised over.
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
            // Both conditions are needed: a window can be on top without having the keyboard
            // focus, and the reverse.
            return testdesktop::isAbove(firstWindows[0], secondWindows[0]) &&
                   testdesktop::inputFocus() == firstWindows[0];
        },
        5s));
#endif
}

#ifndef _WIN32
// A display of the test's own with a window manager, so that the manager can be killed without
// disturbing the tests that share the usual display. DISPLAY points at it while it lives.
class PrivateDisplay final {
public:
    // The shell receives the file path as $0 and opens it as descriptor 3, where Xvfb writes the
    // display number it picked; a content of 7 makes DISPLAY ":7". With exec the server takes over
    // the shell's process, so fServer controls Xvfb itself and not a shell in front of it.
    PrivateDisplay()
        : fFolder(makeTestFolder("private-display"))
        , fServer("/bin/sh",
                  {"-c", "exec Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>\"$0\"",
                   (fFolder / "display").string()})
        , fFormerDisplay(std::getenv("DISPLAY"))
    {
        std::string number;
        waitUntil(
            [&] {
                std::ifstream file(fFolder / "display");
                return std::getline(file, number) && !number.empty();
            },
            10s);
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        // openbox runs its start-up command once it manages windows; a window mapped earlier,
        // even after it named itself on the root window, may be left unmapped.
        const std::filesystem::path ready = fFolder / "manager-ready";
        fManager.emplace("/usr/bin/openbox",
                         std::vector<std::string>{"--sm-disable", "--startup",
                                                  "touch '" + ready.string() + "'"});
        // A constructor cannot use ASSERT_TRUE, so the outcome is kept for the test to check.
        fManagerReady = waitUntil([&] { return std::filesystem::exists(ready); }, 10s);
    }
    ~PrivateDisplay()
    {
        // The manager goes first, while its server still runs; fServer is destroyed after this
        // body.
        fManager.reset();
        ::setenv("DISPLAY", fFormerDisplay.c_str(), 1);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool managerReady() const { return fManagerReady; }
    void killWindowManager() { fManager->kill(); }

private:
    // Members are initialised in this order, and starting fServer already needs the folder's path.
    std::filesystem::path fFolder;
    RunningProgram fServer;
    std::string fFormerDisplay;
    // Optional because the manager can start only after the constructor body has pointed DISPLAY
    // at the new server.
    std::optional<RunningProgram> fManager;
    bool fManagerReady = false;
};

TEST_F(TopLevelWindows, AWindowManagerThatWasKilledLeavesNoStaleListBehind)
{
    // Declared before the child programs, so they inherit the private DISPLAY and are gone before
    // the server is.
    PrivateDisplay display;
    ASSERT_TRUE(display.managerReady()) << "openbox did not start";
    RunningProgram before(childProgram(), {"window", "visible"});
    ASSERT_EQ(waitForWindows(before.pid()).size(), 1u);

    // The killed manager's client list stays on the root window and names only the old window.
    display.killWindowManager();
    EXPECT_FALSE(testdesktop::windowManagerRuns());
    RunningProgram after(childProgram(), {"window", "visible"});
    // The new window is missing from the stale list, so finding it requires noticing that no
    // manager runs. The old window must then still be reported exactly once.
    EXPECT_EQ(waitForWindows(after.pid()).size(), 1u);
    EXPECT_EQ(platform::visibleTopLevelWindows(before.pid()).size(), 1u);
}
#endif

#ifdef _WIN32
TEST_F(TopLevelWindows, RestoresAMinimisedWindowAndStillCountsItAsVisible)
{
    RunningProgram shown(childProgram(), {"window", "visible"});
    const std::vector<platform::WindowHandle> windows = waitForWindows(shown.pid());
    ASSERT_EQ(windows.size(), 1u);
    const HWND window = asWindow(windows[0]);
    ShowWindow(window, SW_MINIMIZE);
    // Minimising has to be complete before the next check, or that check would look at a window in
    // its normal state.
    ASSERT_TRUE(waitUntil([&] { return IsIconic(window) != FALSE; }, 5s));
    EXPECT_EQ(platform::visibleTopLevelWindows(shown.pid()), windows);

    EXPECT_TRUE(platform::bringProcessWindowToFront(shown.pid()));
    EXPECT_TRUE(waitUntil([&] { return IsIconic(window) == FALSE; }, 5s));
}
#endif

} // namespace
