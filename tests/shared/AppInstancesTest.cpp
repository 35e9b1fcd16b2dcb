/*
 * Starts probe and client programs as separate processes and watches, through a TAppInstances
 * object in the test process, how they enter and leave the common list of instances. Registration
 * happens in the children at a time of their own, so tests wait for a count before going on. The
 * test process is listed only where it calls CheckInstance itself, and the expected counts depend
 * on that.
 */
#include "shared/AppInstances.h"

#include "Programs.h"
#include "RunningProgram.h"
#include "TestDesktop.h"
#include "Waiting.h"
#include "platform/Processes.h"
#include "platform/TopLevelWindows.h"
#include "shared/InstanceQueries.h"
#include "shared/LaunchIdentity.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

std::vector<platform::WindowHandle> waitForWindows(platform::ProcessId pid)
{
    std::vector<platform::WindowHandle> windows;
    waitUntil(
        [&] {
            windows = platform::visibleTopLevelWindows(pid);
            return !windows.empty();
        },
        20s);
    return windows;
}

// Waits for exactly this count and returns false after 20 seconds, so a list that has grown past
// it fails too.
bool waitForCount(const TAppInstances& instances, int count)
{
    return waitUntil([&] { return instances.InstanceCount() == count; }, 20s);
}

// The limit is the number of instances the probe accepts when it registers; 0 makes it register
// without a check.
std::unique_ptr<RunningProgram> startRegistered(const QString& title, int limit = 1)
{
    return std::make_unique<RunningProgram>(
        probeProgram().toStdString(),
        std::vector<std::string>{"register", title.toStdString(), std::to_string(limit)});
}

TEST(AppInstances, ASecondUpdaterEndsAtOnceAndBringsTheFirstToTheFront)
{
    ASSERT_TRUE(testdesktop::available()) << "window tests need an X display (DISPLAY)";
    const TAppInstances instances(appInstanceId);
    const auto first = startRegistered(QStringLiteral("first"));
    const std::vector<platform::WindowHandle> firstWindows = waitForWindows(first->pid());
    ASSERT_FALSE(firstWindows.empty());
    ASSERT_TRUE(waitForCount(instances, 1));

    // The cover has to lie above the first window. Otherwise the later check could pass without
    // the second program having asked for anything.
    RunningProgram cover(standinClientProgram().toStdString(), {});
    const std::vector<platform::WindowHandle> coverWindows = waitForWindows(cover.pid());
    ASSERT_FALSE(coverWindows.empty());
    ASSERT_TRUE(testdesktop::isAbove(coverWindows[0], firstWindows[0]));

    const auto second = startRegistered(QStringLiteral("second"));
    EXPECT_EQ(second->waitForExit(20s), 0);
    // A window manager acts on the request a moment later.
    EXPECT_TRUE(waitUntil(
        [&] {
            return testdesktop::isAbove(firstWindows[0], coverWindows[0]) &&
                   testdesktop::inputFocus() == firstWindows[0];
        },
        5s));
    // The cover registers itself as well, so it is listed after the first program; the second was
    // turned away and must not appear.
    EXPECT_EQ(instances.ProcessIDs(), (QList<platform::ProcessId>{first->pid(), cover.pid()}));
}

TEST(AppInstances, AKilledProcessNoLongerCounts)
{
    const TAppInstances instances(appInstanceId);
    auto first = startRegistered(QStringLiteral("first"));
    ASSERT_TRUE(waitForCount(instances, 1));
    first->kill();
    // There is no wait here: a killed process cannot remove its own entry, so the count itself has
    // to leave out processes that no longer run.
    EXPECT_EQ(instances.InstanceCount(), 0);

    const auto next = startRegistered(QStringLiteral("next"));
    ASSERT_TRUE(waitForCount(instances, 1));
    // std::nullopt means the program is still running after half a second, so the dead entry did
    // not use up the limit of 1.
    EXPECT_EQ(next->waitForExit(500ms), std::nullopt);
    EXPECT_EQ(instances.ProcessIDs(), QList<platform::ProcessId>{next->pid()});
}

TEST(AppInstances, AProcessThatEndsNormallyLeavesTheList)
{
    const TAppInstances instances(appInstanceId);
    RunningProgram client(standinClientProgram().toStdString(), {},
                          {"BREVANT_STANDIN_NO_WINDOW=1"});
    ASSERT_TRUE(waitForCount(instances, 1));
    RunningProgram ending(standinClientProgram().toStdString(), {},
                          {"BREVANT_STANDIN_EXIT_CODE=0"});
    // Once the exit has been seen, the list must already be without this process, while the client
    // that is still running stays in it.
    EXPECT_EQ(ending.waitForExit(20s), 0);
    EXPECT_EQ(instances.ProcessIDs(), QList<platform::ProcessId>{client.pid()});
}

TEST(AppInstances, TheFirstNonZeroLimitIsRecordedAndZeroAddsWithoutCheck)
{
    TAppInstances instances(appInstanceId);
    // This lists the test process itself, which counts towards the limits below, and leaves the
    // recorded limit at 0.
    EXPECT_TRUE(instances.CheckInstance(0));
    EXPECT_EQ(instances.RecordedLimit(), 0);

    const auto second = startRegistered(QStringLiteral("second"), 2);
    ASSERT_TRUE(waitForCount(instances, 2));
    EXPECT_EQ(instances.RecordedLimit(), 2);

    // Two instances are listed and the recorded limit is 2, so the third ends at once even though
    // its own limit of 5 would have let it in.
    const auto third = startRegistered(QStringLiteral("third"), 5);
    EXPECT_EQ(third->waitForExit(20s), 0);
    EXPECT_EQ(instances.RecordedLimit(), 2);
}

// Each registration reads the list, adds itself and writes the list back: without the lock
// between them, processes that start together overwrite each other's entries.
TEST(AppInstances, ProcessesThatRegisterTogetherAreAllListed)
{
    const TAppInstances instances(appInstanceId);
    std::vector<std::unique_ptr<RunningProgram>> together;
    for (int i = 0; i < 12; ++i) {
        // With limit 0 no process is turned away, so a count below 12 means an entry was lost or
        // came too late.
        together.push_back(startRegistered(QStringLiteral("together %1").arg(i), 0));
    }
    EXPECT_TRUE(waitForCount(instances, 12)) << instances.InstanceCount() << " listed";
}

TEST(AppInstances, IsProcessRegisteredNeverReportsTheCaller)
{
    TAppInstances instances(appInstanceId);
    ASSERT_TRUE(instances.CheckInstance(0));
    const QString ownName = processNameFromPid(platform::currentProcessId());
    ASSERT_FALSE(ownName.isEmpty());
    // The test process is in the list under this very name, yet the query has to skip it.
    EXPECT_FALSE(isProcessRegistered(instances, ownName));

    const auto probe = startRegistered(QStringLiteral("probe"), 0);
    ASSERT_TRUE(waitForCount(instances, 2));
    const QString probeName = QFileInfo(probeProgram()).fileName();
    EXPECT_TRUE(isProcessRegistered(instances, probeName));
    // The upper-case name must match as well, so the comparison ignores case.
    EXPECT_TRUE(isProcessRegistered(instances, probeName.toUpper()));
    EXPECT_FALSE(isBrevantRunning(instances));
    EXPECT_FALSE(isUpdaterRunning(instances));
}

TEST(AppInstances, ARegisteredClientIsFoundAmongMoreThanAHundredProcesses)
{
    // The sleeping processes live until the end of the test and push the number of running
    // processes beyond a hundred, so a query that looked at only the first hundred could miss the
    // client.
    std::vector<std::unique_ptr<RunningProgram>> crowd;
    for (int i = 0; i < 110; ++i) {
        crowd.push_back(std::make_unique<RunningProgram>(std::string(PLATFORM_CHILD_PATH),
                                                         std::vector<std::string>{"sleep"}));
    }
    ASSERT_GT(platform::runningProcessIds().size(), 110u);
    const TAppInstances instances(appInstanceId);
    RunningProgram client(standinClientProgram().toStdString(), {},
                          {"BREVANT_STANDIN_NO_WINDOW=1"});
    ASSERT_TRUE(waitForCount(instances, 1));
    EXPECT_TRUE(isBrevantRunning(instances));
    EXPECT_EQ(processNameFromPid(client.pid()), brevantExeName);
}

} // namespace
