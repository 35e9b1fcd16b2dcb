#include "ProgramBoxes.h"

#include "TestDesktop.h"
#include "Waiting.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

std::string answerBox(const RunningProgram& program)
{
    std::vector<platform::WindowHandle> windows;
    EXPECT_TRUE(waitUntil(
        [&] {
            windows = platform::visibleTopLevelWindows(program.pid());
            return !windows.empty();
        },
        20s));
    if (windows.empty()) {
        return {};
    }
    const std::string title = testdesktop::windowTitle(windows[0]);
    press(windows[0], QStringLiteral("Return"));
    return title;
}

platform::WindowHandle waitForWindow(platform::ProcessId pid, const QString& titleStart,
                                     std::chrono::milliseconds timeout)
{
    platform::WindowHandle found = 0;
    waitUntil(
        [&] {
            for (const platform::WindowHandle window : platform::visibleTopLevelWindows(pid)) {
                if (QString::fromStdString(testdesktop::windowTitle(window))
                        .startsWith(titleStart)) {
                    found = window;
                }
            }
            return found != 0;
        },
        timeout);
    return found;
}

void expectInFront(platform::ProcessId pid, platform::WindowHandle window)
{
    ASSERT_TRUE(testdesktop::windowManagerRuns()) << "stacking is only real with a window manager";
    const auto inFront = [&] {
        const std::vector<platform::WindowHandle> order = testdesktop::stackingOrder();
        const auto at = std::find(order.begin(), order.end(), window);
        if (at == order.end()) {
            return false;
        }
        for (const platform::WindowHandle other : platform::visibleTopLevelWindows(pid)) {
            if (other != window && !testdesktop::isAbove(window, other)) {
                return false;
            }
        }
        return testdesktop::inputFocus() == window;
    };
    EXPECT_TRUE(waitUntil(inFront, 5s))
        << testdesktop::windowTitle(window) << " is not in front with the keyboard focus";
}
