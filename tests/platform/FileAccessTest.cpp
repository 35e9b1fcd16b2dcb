/*
 * Checks when a file counts as in use: once by its permissions alone, once by running a copy of
 * the child program.
 */
#include "platform/FileAccess.h"

#include "ChildPath.h"
#include "RunningProgram.h"
#include "TestSandbox.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(FileAccess, MissingAndFreeFilesAreNotInUseReadOnlyOnesAre)
{
    const fs::path folder = makeTestFolder("file-access");
    EXPECT_FALSE(platform::isFileInUse((folder / "missing.dll").string()));
    const fs::path file = folder / "free.dll";
    std::ofstream(file) << "x";
    EXPECT_FALSE(platform::isFileInUse(file.string()));
    // Mode 0400: nobody holds the file open, yet one that cannot be written counts as in use.
    fs::permissions(file, fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_TRUE(platform::isFileInUse(file.string()));
}

TEST(FileAccess, ARunningProgramIsInUse)
{
    const fs::path copy = makeTestFolder("running") / fs::path(childProgram()).filename();
    fs::copy_file(childProgram(), copy);
    EXPECT_FALSE(platform::isFileInUse(copy.string()));
    // A named object lives to the end of the test; a temporary would be destroyed before the
    // question below.
    RunningProgram running(copy.string(), {"sleep"});
    EXPECT_TRUE(platform::isFileInUse(copy.string()));
}

} // namespace
