#include "platform/UserFolders.h"

#include "TestSandbox.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

TEST(UserFolders, FollowTheUsersEnvironment)
{
    const fs::path root = TestSandbox::root();
    EXPECT_EQ(fs::path(platform::profilePath()), root / "home");
    EXPECT_EQ(fs::path(platform::roamingDataPath()), root / "data");
    EXPECT_EQ(fs::path(platform::tempPath()), root / "tmp");
    EXPECT_FALSE(platform::userName().empty());
}

#ifndef _WIN32
TEST(UserFolders, DefaultsFollowTheBaseDirectoryRules)
{
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(fs::path(platform::roamingDataPath()), TestSandbox::root() / "home" / ".local/share");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(fs::path(platform::roamingDataPath()), TestSandbox::root() / "home" / ".local/share");
}

TEST(UserFolders, RuntimeFolderWithoutXdgRuntimeDirIsPrivate)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string runtime = platform::runtimePath();
    struct stat info {};
    ASSERT_EQ(::stat(runtime.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(platform::runtimePath(), runtime);
}

TEST(UserFolders, RuntimeFolderOpenToOthersIsNotUsed)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    const fs::path planted =
        fs::path(platform::tempPath()) / ("voltari-runtime-" + std::to_string(::getuid()));
    fs::create_directories(planted);
    fs::permissions(planted, fs::perms::all);
    EXPECT_NE(fs::path(platform::runtimePath()), planted);
}
#endif

} // namespace
