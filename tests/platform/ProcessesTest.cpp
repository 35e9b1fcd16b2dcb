#include "platform/Processes.h"

#include "ChildPath.h"
#include "RunningProgram.h"
#include "TestSandbox.h"
#include "Waiting.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Asks for a new list at each call, so a process started just before can be in it.
bool listed(platform::ProcessId pid)
{
    const std::vector<platform::ProcessId> ids = platform::runningProcessIds();
    return std::find(ids.begin(), ids.end(), pid) != ids.end();
}

TEST(Processes, SeesThisProcessAndAChildByName)
{
    const platform::ProcessId self = platform::currentProcessId();
    EXPECT_TRUE(listed(self));
    EXPECT_TRUE(platform::isProcessAlive(self));
    EXPECT_EQ(platform::executableFileName(self),
              std::filesystem::path(platform::commandLineArguments().at(0)).filename().string());

    RunningProgram child(childProgram(), {"sleep"});
    EXPECT_TRUE(listed(child.pid()));
    EXPECT_EQ(platform::executableFileName(child.pid()),
              std::filesystem::path(childProgram()).filename().string());
    const std::string path = platform::executablePath(child.pid());
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::equivalent(path, childProgram())) << path;
#ifdef _WIN32
    EXPECT_EQ(platform::startedProgramPath(child.pid()), "");
#else
    // Started by its full name, which its command line keeps (an ended process has none).
    EXPECT_EQ(platform::startedProgramPath(child.pid()), childProgram());
    child.kill();
    ASSERT_TRUE(child.waitForExit(std::chrono::seconds(20)).has_value());
    EXPECT_EQ(platform::startedProgramPath(child.pid()), "");
#endif
}

TEST(Processes, AnEndedProcessIsGoneAndGetsANewStartMarkNever)
{
    RunningProgram child(childProgram(), {"sleep"});
    const platform::ProcessId pid = child.pid();
    // Systems give the id of an ended process to later ones. A mark that holds still while the
    // process lives can tell the two apart, and 0 means that there is no such process.
    const std::uint64_t mark = platform::processStartMark(pid);
    EXPECT_NE(mark, 0u);
    EXPECT_EQ(platform::processStartMark(pid), mark);

    // The checks below follow without a pause, so they count on the process being gone when kill()
    // returns.
    child.kill();
    EXPECT_FALSE(platform::isProcessAlive(pid));
    EXPECT_EQ(platform::processStartMark(pid), 0u);
    EXPECT_EQ(platform::executableFileName(pid), "");
    EXPECT_EQ(platform::executablePath(pid), "");
}

TEST(Processes, SeesEveryProcessNotOnlyTheFirstHundred)
{
    // Pointers, so that the vector can grow without moving the programs, which live until the test
    // ends.
    std::vector<std::unique_ptr<RunningProgram>> crowd;
    for (int i = 0; i < 120; ++i) {
        crowd.push_back(
            std::make_unique<RunningProgram>(childProgram(), std::vector<std::string>{"sleep"}));
    }
    const std::vector<platform::ProcessId> ids = platform::runningProcessIds();
    // More than 120, because this process is listed beside its 120 children.
    EXPECT_GT(ids.size(), 120u);
    for (const auto& program : crowd) {
        EXPECT_NE(std::find(ids.begin(), ids.end(), program->pid()), ids.end());
    }
    EXPECT_FALSE(platform::executableFileName(crowd.back()->pid()).empty());
}

TEST(Processes, HiddenEnvironmentEntriesAreLeftOutAndNothingElse)
{
    // Only an equals sign in first place hides an entry. "EMPTY=" is a variable with an empty
    // value and "A==B" gives A the value "=B", so both stay: seven entries go in and four come
    // out, in their old order.
    const std::vector<std::string> block = {"=C:=C:\\work", "ALLUSERSPROFILE=C:\\ProgramData",
                                            "=D:=D:\\",     "PATH=C:\\Windows",
                                            "EMPTY=",       "=ExitCode=00000000",
                                            "A==B"};
    const std::vector<std::string> expected = {"ALLUSERSPROFILE=C:\\ProgramData",
                                               "PATH=C:\\Windows", "EMPTY=", "A==B"};
    EXPECT_EQ(platform::withoutHiddenEntries(block), expected);
}

// A program started with hidden entries holds them in its environment block, as Windows
// programs do; the OS layer's view of that block leaves them out.
TEST(Processes, HiddenEntriesOfARealEnvironmentAreLeftOutAndNothingElse)
{
    const std::filesystem::path report = makeTestFolder("hidden-environment") / "report.txt";
    const std::vector<std::string> environment = {"=C:=C:\\work", "PATH=C:\\Windows",   "=D:=D:\\",
                                                  "EMPTY=",       "=ExitCode=00000000", "A==B",
                                                  "ÑANDÚ=São"};
    ASSERT_EQ(runToEnd(childProgram(), {"environment", report.string()}, environment), 0);
    // The whole list is compared, so a lost, added or reordered entry fails the test.
    EXPECT_EQ(withoutEntriesWineAdds(reportLines(report, "env=")),
              (std::vector<std::string>{"PATH=C:\\Windows", "EMPTY=", "A==B", "ÑANDÚ=São"}));
}

TEST(Processes, CurrentEnvironmentHoldsEveryVariable)
{
    const std::vector<std::string> environment = platform::currentEnvironment();
    EXPECT_NE(std::find(environment.begin(), environment.end(),
                        "HOME=" + std::string(std::getenv("HOME"))),
              environment.end());
    EXPECT_TRUE(std::none_of(environment.begin(), environment.end(),
                             [](const std::string& entry) { return entry.starts_with('='); }));
}

} // namespace
