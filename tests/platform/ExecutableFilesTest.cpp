/*
 * Checks a function that takes a path and returns whether the file there could be handled, with
 * one test for each kind of platform. On Windows a copied program must come through with its time
 * and size unchanged. Elsewhere a real program and a script gain execute rights, while a data file
 * that merely begins with MZ keeps the rights it had. Both tests expect false for a path with
 * nothing behind it.
 */
#include "platform/ExecutableFiles.h"

#include "ChildPath.h"
#include "TestSandbox.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
TEST(ExecutableFiles, AnyReadableFileIsLeftAsItIs)
{
    const fs::path folder = makeTestFolder("executables") / L"d\u00f3nde";
    fs::create_directories(folder);
    const fs::path program = folder / "brevant.exe";
    fs::copy_file(childProgram(), program);
    const auto before = fs::last_write_time(program);
    // u8string() gives char8_t elements, so they are copied one by one into a std::string.
    // path.string() would go through the ANSI code page, which need not hold the accented letter
    // of the folder.
    const auto utf8 = [](const fs::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    };

    EXPECT_TRUE(platform::makeExecutableIfProgram(utf8(program)));
    EXPECT_EQ(fs::last_write_time(program), before);
    EXPECT_EQ(fs::file_size(program), fs::file_size(childProgram()));
    EXPECT_FALSE(platform::makeExecutableIfProgram(utf8(folder / "missing")));
}
#else
TEST(ExecutableFiles, ProgramsAndScriptsBecomeExecutableOtherFilesDoNot)
{
    const fs::path folder = makeTestFolder("executables");
    const fs::path program = folder / "brevant.exe";
    fs::copy_file(childProgram(), program);
    // Sets 0640, since a copied file can bring the execute bits of the original along and the test
    // would then prove nothing.
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    const fs::path script = folder / "run.sh";
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    const fs::path data = folder / "data.dll";
    std::ofstream(data) << "MZ not a program here";
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);

    for (const fs::path& file : {program, script, data}) {
        EXPECT_TRUE(platform::makeExecutableIfProgram(file.string())) << file;
    }
    // Execute follows read: the owner and the group could read, so 0640 becomes 0750. The script's
    // 0600 becomes 0700.
    EXPECT_EQ(fs::status(program).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                     fs::perms::owner_exec | fs::perms::group_read |
                                                     fs::perms::group_exec);
    EXPECT_EQ(fs::status(script).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
    // The call returned true for this file too: true means that nothing failed, not that a right
    // was added.
    EXPECT_EQ(fs::status(data).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(platform::makeExecutableIfProgram((folder / "missing").string()));
}
#endif

} // namespace
