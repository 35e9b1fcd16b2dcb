/*
 * Starts a small helper program through platform::ChildProcess and checks what reaches it and what
 * comes back: arguments, environment, output, open handles, priority, exit code and start errors.
 * The helper's first argument picks its task: "report" leaves a file that the test reads back with
 * reportLines, "exit" ends with a given code, and "sleep" keeps running until killProcess ends it.
 * Tests that let a helper sleep must kill it themselves, and they poll with waitUntil because the
 * end is seen only some time after the kill.
 */
#include "platform/ChildProcess.h"

#include "ChildPath.h"
#include "RunningProgram.h"
#include "TestSandbox.h"
#include "Waiting.h"
#include "platform/Processes.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <cstdint>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ChildProcess, PassesArgumentsAndExactlyTheGivenEnvironment)
{
    const fs::path report = makeTestFolder("child-env") / "report.txt";
    // The values after the report path probe quoting: a blank, an empty argument, an inner quote
    // and non-ASCII letters.
    const std::vector<std::string> arguments = {"report", report.string(), "two words",
                                                "",       "quote\"inside", "ÑANDÚ"};
    const std::vector<std::string> environment = {"FIRST=1", "SECOND=two words", "EMPTY="};
    EXPECT_EQ(runToEnd(childProgram(), arguments, environment), 0);

    // The first two arguments are the task and the report path, so the comparison begins at "two
    // words".
    EXPECT_EQ(reportLines(report, "arg="),
              std::vector<std::string>(arguments.begin() + 2, arguments.end()));
    // Whole vectors are compared, so a lost, added or reordered entry fails, and EMPTY= must
    // arrive although it has no value.
    EXPECT_EQ(withoutEntriesWineAdds(reportLines(report, "env=")), environment);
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
    // Only ProcessStartError is caught; an exception of another type leaves the body and fails the
    // test.
    try {
        platform::ChildProcess::start(missing, {}, {});
        FAIL() << "a missing program started";
    } catch (const platform::ProcessStartError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(missing), std::string::npos) << message;
#ifdef _WIN32
        // The system's text follows, without the line break Windows ends it with.
        EXPECT_GT(message.size(), missing.size() + 2) << message;
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
#else
        EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
#endif
    }
}

TEST(ChildProcess, AProgramPathWithBlanksStarts)
{
    // Both folder names hold blanks, so a path passed on unquoted could be cut after "path".
    const fs::path folder = makeTestFolder("path with blanks") / "sub folder";
    fs::create_directories(folder);
    const fs::path copy = folder / fs::path(childProgram()).filename();
    // copy_file throws when the target exists, and on POSIX it copies the permissions too, which
    // keeps the copy executable.
    fs::copy_file(childProgram(), copy);
    EXPECT_EQ(runToEnd(copy.string(), {"exit", "7"}, {}), 7);
}

// Points this process's standard output at a file for as long as it lives, as a scheduler that
// keeps a program's output does.
class RedirectedOutput final {
public:
    explicit RedirectedOutput(const fs::path& file)
    {
        // Text still buffered from before the switch would otherwise end up in the file.
        std::fflush(stdout);
#ifdef _WIN32
        // Not inheritable: only the copy the start makes may reach the program.
        fFile =
            CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        fSaved = GetStdHandle(STD_OUTPUT_HANDLE);
        SetStdHandle(STD_OUTPUT_HANDLE, fFile);
#else
        fSaved = ::dup(STDOUT_FILENO);
        // O_CLOEXEC covers only this descriptor. dup2 does not carry the flag over, so standard
        // output itself still passes to the program.
        const int opened = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(opened, STDOUT_FILENO);
        ::close(opened);
#endif
    }

    ~RedirectedOutput()
    {
        // What was buffered during the redirection must reach the file before the old output
        // returns.
        std::fflush(stdout);
#ifdef _WIN32
        // Put back first, so that standard output never names a closed handle.
        SetStdHandle(STD_OUTPUT_HANDLE, fSaved);
        CloseHandle(fFile);
#else
        ::dup2(fSaved, STDOUT_FILENO);
        ::close(fSaved);
#endif
    }

    // A copy would restore and close the same handles a second time.
    RedirectedOutput(const RedirectedOutput&) = delete;
    RedirectedOutput& operator=(const RedirectedOutput&) = delete;

private:
#ifdef _WIN32
    HANDLE fFile = INVALID_HANDLE_VALUE;
    // Borrowed from the process: put back at the end but not closed, unlike fFile.
    HANDLE fSaved = nullptr;
#else
    // An owned duplicate of the original output, closed once it has been put back.
    int fSaved = -1;
#endif
};

TEST(ChildProcess, PrintsWhereItsStarterPrints)
{
    const fs::path output = makeTestFolder("child-output") / "output.txt";
    {
        // The inner block ends the redirection before the file is read and before a failed check
        // prints anything.
        const RedirectedOutput redirected(output);
        EXPECT_EQ(runToEnd(childProgram(), {"print", "descarga anticipada"}, {}), 0);
    }
    std::vector<std::string> lines = reportLines(output, "");
    for (std::string& line : lines) {
        // Drops the carriage return of a CRLF line end, so one expectation serves every platform.
        std::erase(line, '\r');
    }
    EXPECT_EQ(lines, std::vector<std::string>{"descarga anticipada"});
}

TEST(ChildProcess, KeepsRunningWhenReleased)
{
    // Kept outside the block because the child object is gone when the process is looked up.
    platform::ProcessId pid = 0;
    {
        const auto child = platform::ChildProcess::start(childProgram(), {"sleep"}, {});
        // Watching first means the release happens with a watch still in place.
        child->watchExit([](int) {});
        pid = child->id();
    }
    EXPECT_TRUE(platform::isProcessAlive(pid));
    // Nothing else ends the sleeping helper, which would outlive the test run.
    killProcess(pid);
    EXPECT_TRUE(waitUntil([&] { return !platform::isProcessAlive(pid); }, 10s));
}

TEST(ChildProcess, StopWatchingReturnsWhileTheProgramRuns)
{
    // Declared before the child, so it is destroyed after it and the callback's reference stays
    // valid.
    std::atomic_bool called{false};
    const auto child = platform::ChildProcess::start(childProgram(), {"sleep"}, {});
    child->watchExit([&](int) { called = true; });
    // The helper is still asleep here, so a stopWatching that waited for the exit would hang the
    // test.
    child->stopWatching();
    killProcess(child->id());
    EXPECT_TRUE(waitUntil([&] { return !platform::isProcessAlive(child->id()); }, 10s));
    // The kill above caused a real exit, which must not reach the callback after stopWatching.
    EXPECT_FALSE(called);
}

#ifdef _WIN32
TEST(ChildProcess, HandsOverNoHandleAndRunsAboveNormalPriority)
{
    // Had the child inherited our event, the same handle value would let it set the event.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    // Manual reset and initially unset, so a signal from the helper would still show at the check
    // below.
    const HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    const std::string handleValue = std::to_string(reinterpret_cast<std::uintptr_t>(event));
    EXPECT_EQ(runToEnd(childProgram(), {"signal", handleValue}, {}), 0);
    // A zero timeout only polls; WAIT_TIMEOUT means that the event was never set.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);

    const fs::path report = makeTestFolder("child-priority") / "report.txt";
    EXPECT_EQ(runToEnd(childProgram(), {"report", report.string()}, {}), 0);
    EXPECT_EQ(reportLines(report, "priority="),
              std::vector<std::string>{std::to_string(ABOVE_NORMAL_PRIORITY_CLASS)});
}
#else
TEST(ChildProcess, HandsOverNoOpenFileAndRunsAboveNormalPriorityWhereAllowed)
{
    const fs::path report = makeTestFolder("child-fds") / "report.txt";
    // Opened without O_CLOEXEC, so a plain exec would pass it on. It must be 3 or higher to differ
    // from the three standard streams expected in the report.
    const int inheritable = ::open(report.parent_path().c_str(), O_RDONLY);
    ASSERT_GE(inheritable, 3);
    EXPECT_EQ(runToEnd(childProgram(), {"report", report.string()}, {}), 0);
    ::close(inheritable);

    EXPECT_EQ(reportLines(report, "fd="), (std::vector<std::string>{"0", "1", "2"}));
    const int childNice = std::stoi(reportLines(report, "nice=").at(0));
    // A lower nice value means a higher priority, and lowering it normally takes root. Other
    // users' children are expected to keep the parent's value.
    if (::geteuid() == 0) {
        EXPECT_LT(childNice, ::getpriority(PRIO_PROCESS, 0));
    } else {
        EXPECT_EQ(childNice, ::getpriority(PRIO_PROCESS, 0));
    }
}

TEST(ChildProcess, AProgramKilledBySignalReportsSignalPlus128)
{
    // -1 marks "not reported yet", which the wait below relies on.
    std::atomic_int exitCode{-1};
    const auto child = platform::ChildProcess::start(childProgram(), {"sleep"}, {});
    child->watchExit([&](int code) { exitCode = code; });
    killProcess(child->id());
    EXPECT_TRUE(waitUntil([&] { return exitCode != -1; }, 10s));
    // SIGKILL is signal 9, so the reported code is 137.
    EXPECT_EQ(exitCode, 128 + 9);
}
#endif

} // namespace
