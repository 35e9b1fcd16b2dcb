#include "platform/Environment.h"

#include "ChildPath.h"
#include "RunningProgram.h"
#include "TestSandbox.h"
#include "platform/Processes.h"

#include <cstdlib>
#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/WideText.h"

#include <windows.h>
#endif

namespace {

// A profile folder no ANSI code page holds whole: Spanish, Cyrillic and Chinese names at once.
const std::string profileLike = "C:\\Users\\Martín\\Дмитрий\\张伟";

TEST(Environment, AValueOutsideTheAnsiCodePageReachesEveryReaderWhole)
{
    ASSERT_TRUE(platform::setEnvironmentVariable("VOLTARI_TEST_FOLDER", profileLike));
#ifdef _WIN32
    const wchar_t* runtimeCopy = _wgetenv(L"VOLTARI_TEST_FOLDER");
    ASSERT_NE(runtimeCopy, nullptr);
    EXPECT_EQ(platform::narrow(runtimeCopy), profileLike);
    wchar_t block[256] = {};
    const DWORD length = GetEnvironmentVariableW(L"VOLTARI_TEST_FOLDER", block, 256);
    EXPECT_EQ(platform::narrow(std::wstring_view(block, length)), profileLike);
#else
    EXPECT_EQ(std::string(std::getenv("VOLTARI_TEST_FOLDER")), profileLike);
#endif

    // What a started program sees: this process's environment as the OS layer hands it over.
    const auto report = makeTestFolder("environment") / "report.txt";
    EXPECT_EQ(
        runToEnd(childProgram(), {"environment", report.string()}, platform::currentEnvironment()),
        0);
    EXPECT_EQ(reportLines(report, "env=VOLTARI_TEST_FOLDER="),
              std::vector<std::string>{profileLike});
}

TEST(Environment, ANewValueReplacesTheOldOne)
{
    ASSERT_TRUE(platform::setEnvironmentVariable("VOLTARI_TEST_PATH", "first"));
    ASSERT_TRUE(platform::setEnvironmentVariable("VOLTARI_TEST_PATH", "second"));
    EXPECT_EQ(std::string(std::getenv("VOLTARI_TEST_PATH")), "second");
}

} // namespace
