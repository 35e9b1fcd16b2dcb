/*
 * Checks that the folder functions follow environment variables, and what they answer when a
 * variable is missing or unusable. The expected paths lie below the sandbox root, so the variables
 * must already point there when a test starts. Several tests then change or remove variables and
 * call the functions again, which works only if the answers are not remembered from earlier calls.
 */
#include "platform/UserFolders.h"

#include "TestSandbox.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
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
#ifdef _WIN32
    EXPECT_EQ(fs::path(platform::localDataPath()), root / "local-data");
#else
    // Here roaming and local data share one folder; there is no separate local one as on Windows.
    EXPECT_EQ(fs::path(platform::localDataPath()), root / "data");
#endif
    EXPECT_EQ(fs::path(platform::tempPath()), root / "tmp");
    EXPECT_FALSE(platform::userName().empty());
}

#ifdef _WIN32
void expectAnExistingFolderWithoutTrailingSeparator(const std::string& path)
{
    EXPECT_TRUE(fs::path(path).is_absolute()) << path;
    EXPECT_TRUE(fs::is_directory(path)) << path;
    // is_directory accepts a path with or without a final separator, so the last character is
    // checked separately.
    EXPECT_NE(path.back(), '\\') << path;
}

TEST(UserFolders, WithoutTheVariablesTheKnownFoldersAnswer)
{
    // A null value removes the variable. The answers must then differ from the sandbox paths,
    // which shows that they no longer come from the environment.
    SetEnvironmentVariableW(L"APPDATA", nullptr);
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    SetEnvironmentVariableW(L"USERPROFILE", nullptr);
    const std::string roaming = platform::roamingDataPath();
    const std::string local = platform::localDataPath();
    const std::string profile = platform::profilePath();
    expectAnExistingFolderWithoutTrailingSeparator(roaming);
    expectAnExistingFolderWithoutTrailingSeparator(local);
    expectAnExistingFolderWithoutTrailingSeparator(profile);
    EXPECT_NE(fs::path(roaming), TestSandbox::root() / "data");
    EXPECT_NE(fs::path(local), fs::path(roaming));
    EXPECT_NE(fs::path(profile), TestSandbox::root() / "home");
}

TEST(UserFolders, TempFolderLosesItsSeparatorAndHoldsTheRuntimeFolder)
{
    const fs::path temp = TestSandbox::root() / "tmp";
    // Paths compare element by element, and a final separator counts as an extra empty element, so
    // the equality below fails if the separator is kept.
    SetEnvironmentVariableW(L"TMP", (temp.wstring() + L"\\").c_str());
    EXPECT_EQ(fs::path(platform::tempPath()), temp);

    const std::string runtime = platform::runtimePath();
    expectAnExistingFolderWithoutTrailingSeparator(runtime);
    EXPECT_EQ(fs::path(runtime).parent_path(), temp);
    EXPECT_EQ(platform::runtimePath(), runtime);
}

TEST(UserFolders, UserNameIsTheLogonName)
{
    EXPECT_EQ(platform::userName(), std::getenv("USERNAME"));
}
#else
TEST(UserFolders, DefaultsFollowTheBaseDirectoryRules)
{
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(fs::path(platform::roamingDataPath()), TestSandbox::root() / "home" / ".local/share");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative value is treated as if the variable were not set, so the default under the home
    // folder applies again.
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
    // The mask keeps the permission bits and drops the file type, leaving read, write and search
    // for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The second call finds the folder already there and must accept it instead of choosing
    // another.
    EXPECT_EQ(platform::runtimePath(), runtime);
}

TEST(UserFolders, RuntimeFolderOpenToOthersIsNotUsed)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    const fs::path planted =
        fs::path(platform::tempPath()) / ("voltari-runtime-" + std::to_string(::getuid()));
    fs::create_directories(planted);
    // The permissions are set explicitly because the umask would have narrowed those of the newly
    // created folder.
    fs::permissions(planted, fs::perms::all);
    EXPECT_NE(fs::path(platform::runtimePath()), planted);
}
#endif

} // namespace
