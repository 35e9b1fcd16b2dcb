#include "TestSandbox.h"
#include "platform/DurableFiles.h"
#include "platform/FileAccess.h"
#include "platform/NoLinkFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#ifdef _WIN32
#include "platform/WideText.h"
#endif

namespace {

namespace fs = std::filesystem;

// The test's own access to such a path: on Windows in the form that lifts the limit.
fs::path reachable(const std::string& path)
{
#ifdef _WIN32
    return fs::path(platform::widePath(path));
#else
    return fs::path(path);
#endif
}

std::string contentOf(const std::string& file)
{
    std::ifstream in(reachable(file), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A repository below a deep profile (folder redirection on a terminal server, a long product
// path) passes Windows' old limit of 260 characters.
TEST(LongPaths, FilesPastTheOldLimitAreWrittenRenamedAppendedAndRemoved)
{
    const std::string top = makeTestFolder("long").generic_string() + "/repository";
    std::string folder = top;
    while (folder.size() < 320) {
        folder += "/" + std::string(40, 'd');
    }
    fs::create_directories(reachable(folder));

    std::string temporary;
    const int file = platform::createUniqueFile(folder + "/core.dll", &temporary);
    ASSERT_GE(file, 0);
    EXPECT_TRUE(platform::writeAll(file, "artefact"));
    EXPECT_TRUE(platform::closeFile(file));
    std::string error;
    EXPECT_TRUE(platform::flushFileToDisk(temporary, &error)) << error;
    EXPECT_TRUE(platform::renameDurably(temporary, folder + "/core.dll", &error)) << error;
    EXPECT_EQ(contentOf(folder + "/core.dll"), "artefact");
    EXPECT_FALSE(platform::isFileInUse(folder + "/core.dll"));

    EXPECT_TRUE(platform::appendToFile(folder + "/voltari.log", "una\n"));
    EXPECT_TRUE(platform::appendToFile(folder + "/voltari.log", "dos\n"));
    EXPECT_EQ(contentOf(folder + "/voltari.log"), "una\ndos\n");

    EXPECT_TRUE(platform::removeTree(top, &error)) << error;
    EXPECT_FALSE(fs::exists(reachable(top)));
}

#ifdef _WIN32
struct PathCase {
    const char* name;
    std::string path;
    std::wstring expected;
};

class WidePath : public testing::TestWithParam<PathCase> {};

const std::string deep(300, 'a');
const std::wstring wideDeep(300, L'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, WidePath,
    testing::Values(
        PathCase{"ShortStaysAsItIs", "C:/repository/APP/core.dll", L"C:/repository/APP/core.dll"},
        PathCase{"LongGetsThePrefixAndBackslashes", "C:/" + deep + "/core.dll",
                 L"\\\\?\\C:\\" + wideDeep + L"\\core.dll"},
        PathCase{"LongIsMadeWhole", "C:/" + deep + "/../APP/./core.dll",
                 L"\\\\?\\C:\\APP\\core.dll"},
        PathCase{"LongOnAShare", "//server/share/" + deep,
                 L"\\\\?\\UNC\\server\\share\\" + wideDeep},
        PathCase{"AlreadyInTheLongForm", "\\\\?\\C:\\" + deep, L"\\\\?\\C:\\" + wideDeep}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_P(WidePath, NamesPastTheLimitTakeTheFormThatLiftsIt)
{
    EXPECT_EQ(platform::widePath(GetParam().path), GetParam().expected);
}
#endif

} // namespace
