#include "ProgramBoxes.h"

#include "Waiting.h"
#include "X11Desktop.h"
#include "platform/TopLevelWindows.h"

#include <QProcess>
#include <QString>
#include <QStringList>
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
    const std::string title = x11desktop::windowTitle(windows[0]);
    // A key sent to a window without focusing it first stays held down in the server.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                       QString::number(windows[0]), QStringLiteral("key"),
                       QStringLiteral("Return")});
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("keyup"), QStringLiteral("Return")});
    return title;
}
