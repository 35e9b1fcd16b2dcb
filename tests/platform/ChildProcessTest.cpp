#include "platform/ChildProcess.h"

#include "ChildPath.h"
#include "RunningProgram.h"
#include "TestSandbox.h"
#include "Waiting.h"
#include "platform/Processes.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> reportLines(const fs::path& file, const std::string& prefix)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(prefix)) {
            lines.push_back(line.substr(prefix.size()));
        }
    }
    return lines;
}

int runToEnd(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment)
{
    std::atomic_int exitCode{-1};
    std::atomic_bool ended{false};
    const auto child = platform::ChildProcess::start(program, arguments, environment);
    child->watchExit([&](int code) {
        exitCode = code;
        ended = true;
    });
    EXPECT_TRUE(waitUntil([&] { return ended.load(); }, 20s));
    return exitCode;
}

TEST(ChildProcess, PassesArgumentsAndExactlyTheGivenEnvironment)
{
    const fs::path report = makeTestFolder("child-env") / "report.txt";
    const std::vector<std::string> arguments = {"report", report.string(), "two words",
                                                "",       "quote\"inside", "ÑANDÚ"};
    const std::vector<std::string> environment = {"FIRST=1", "SECOND=two words", "EMPTY="};
    EXPECT_EQ(runToEnd(childProgram(), arguments, environment), 0);

    EXPECT_EQ(reportLines(report, "arg="),
              std::vector<std::string>(arguments.begin() + 2, arguments.end()));
#ifndef _WIN32
    EXPECT_EQ(reportLines(report, "env="), environment);
#endif
}

TEST(ChildProcess, ReportsTheExitCodeOnItsOwnThread)
{
    for (const int code : {0, 3, 255}) {
        EXPECT_EQ(runToEnd(childProgram(), {"exit", std::to_string(code)}, {}), code);
    }
}

TEST(ChildProcess, AProgramThatCannotStartRaisesTheSystemsMessage)
{
    const std::string missing = (makeTestFolder("missing") / "no-such-program.exe").string();
    try {
        platform::ChildProcess::start(missing, {}, {});
        FAIL() << "a missing program started";
    } catch (const platform::ProcessStartError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(missing), std::string::npos) << message;
#ifndef _WIN32
        EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
#endif
    }
}

TEST(ChildProcess, AProgramPathWithBlanksStarts)
{
    const fs::path folder = makeTestFolder("path with blanks") / "sub folder";
    fs::create_directories(folder);
    const fs::path copy = folder / fs::path(childProgram()).filename();
    fs::copy_file(childProgram(), copy);
    EXPECT_EQ(runToEnd(copy.string(), {"exit", "7"}, {}), 7);
}

TEST(ChildProcess, KeepsRunningWhenReleased)
{
    platform::ProcessId pid = 0;
    {
        const auto child = platform::ChildProcess::start(childProgram(), {"sleep"}, {});
        child->watchExit([](int) {});
        pid = child->id();
    }
    EXPECT_TRUE(platform::isProcessAlive(pid));
    killProcess(pid);
    EXPECT_TRUE(waitUntil([&] { return !platform::isProcessAlive(pid); }, 10s));
}

TEST(ChildProcess, StopWatchingReturnsWhileTheProgramRuns)
{
    std::atomic_bool called{false};
    const auto child = platform::ChildProcess::start(childProgram(), {"sleep"}, {});
    child->watchExit([&](int) { called = true; });
    child->stopWatching();
    killProcess(child->id());
    EXPECT_TRUE(waitUntil([&] { return !platform::isProcessAlive(child->id()); }, 10s));
    EXPECT_FALSE(called);
}

#ifndef _WIN32
TEST(ChildProcess, HandsOverNoOpenFileAndRunsAboveNormalPriorityWhereAllowed)
{
    const fs::path report = makeTestFolder("child-fds") / "report.txt";
    const int inheritable = ::open(report.parent_path().c_str(), O_RDONLY);
    ASSERT_GE(inheritable, 3);
    EXPECT_EQ(runToEnd(childProgram(), {"report", report.string()}, {}), 0);
    ::close(inheritable);

    EXPECT_EQ(reportLines(report, "fd="), (std::vector<std::string>{"0", "1", "2"}));
    const int childNice = std::stoi(reportLines(report, "nice=").at(0));
    if (::geteuid() == 0) {
        EXPECT_LT(childNice, ::getpriority(PRIO_PROCESS, 0));
    } else {
        EXPECT_EQ(childNice, ::getpriority(PRIO_PROCESS, 0));
    }
}

TEST(ChildProcess, AProgramKilledBySignalReportsSignalPlus128)
{
    std::atomic_int exitCode{-1};
    const auto child = platform::ChildProcess::start(childProgram(), {"sleep"}, {});
    child->watchExit([&](int code) { exitCode = code; });
    killProcess(child->id());
    EXPECT_TRUE(waitUntil([&] { return exitCode != -1; }, 10s));
    EXPECT_EQ(exitCode, 128 + 9);
}
#endif

} // namespace
