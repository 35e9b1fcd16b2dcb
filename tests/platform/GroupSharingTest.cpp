/*
 * Checks how a folder's set-group-ID bit decides the creation mask of the process, and through it
 * the modes of what is made afterwards. The mask belongs to the whole process, so it outlives a
 * test: each case sets it with umask just before the call it checks. The result is then read from
 * the new files and folders, or from the mask itself.
 */
#include "platform/GroupSharing.h"

#include "TestSandbox.h"
#include "platform/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The mask can be read only by setting another one, so it is 0 for a moment and put back before
// the return.
mode_t currentMask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The 07777 drops the file type but keeps the set-group-ID bit, so a shared folder reads as 02775
// and not as 0775.
mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// What a program makes in a folder under its user's creation mask, whether the folder is marked
// as shared by its group or not.
TEST(GroupSharing, InAFolderMarkedSharedTheGroupGetsWhatTheOwnerGets)
{
    // Programs ask for 0666 for a file and 0777 for a folder. In a shared folder the mask 022 has
    // to act as 002, giving 0664 and 0775, and 077 as 007, giving 0660 and 0770: the group's digit
    // follows the owner's, the last one stays. The leading 2 is the mark that a new folder takes
    // from its parent.
    const struct {
        const char* name;
        mode_t userMask;
        bool shared;
        mode_t fileMode;
        mode_t folderMode;
    } cases[] = {
        {"a typical user in a shared folder", 022, true, 0664, 02775},
        {"a private user in a shared folder", 077, true, 0660, 02770},
        {"a typical user in a plain folder", 022, false, 0644, 0755},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const fs::path folder = makeTestFolder("group-sharing");
        fs::permissions(folder, fs::perms::set_gid,
                        row.shared ? fs::perm_options::add : fs::perm_options::remove);
        ::umask(row.userMask);

        EXPECT_EQ(platform::shareNewFilesWithGroupOf(folder.string()), row.shared);
        std::ofstream(folder / "Voltari.db3-journal") << "x";
        fs::create_directory(folder / "10.2.0.1");
        EXPECT_EQ(modeOf(folder / "Voltari.db3-journal"), row.fileMode);
        EXPECT_EQ(modeOf(folder / "10.2.0.1"), row.folderMode);
    }
}

// The mask is for the shared installation: the user's own settings store, made while it is in
// force, gives the group and the others nothing, its folders included.
TEST(GroupSharing, TheUsersOwnStoreStaysTheUsersUnderTheSharingMask)
{
    const fs::path installation = makeTestFolder("group-sharing");
    fs::permissions(installation, fs::perms::set_gid, fs::perm_options::add);
    ::umask(022);
    ASSERT_TRUE(platform::shareNewFilesWithGroupOf(installation.string()));
    const fs::path configHome = makeTestFolder("own-config");
    const char* const previous = std::getenv("XDG_CONFIG_HOME");
    // Copied now, because setenv may invalidate the text that getenv points to.
    const std::string previousHome = previous != nullptr ? previous : "";
    ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);

    platform::registry::writeString(platform::registry::Hive::CurrentUser,
                                    "\\Software\\Imbriq S.A.\\Imbriq ERP\\", "ProxyUrl",
                                    "http://ana@127.0.0.1:3128");
    ::setenv("XDG_CONFIG_HOME", previousHome.c_str(), 1);
    ::umask(022);
    // Under the mask then in force, 002, default modes would have been 0775 and 0664.
    EXPECT_EQ(modeOf(configHome / "Imbriq S.A."), 0700u);
    EXPECT_EQ(modeOf(configHome / "Imbriq S.A." / "Imbriq ERP.ini"), 0600u);
}

TEST(GroupSharing, AMissingFolderOrAFileLeavesTheMaskAlone)
{
    const fs::path folder = makeTestFolder("group-sharing");
    const fs::path file = folder / "Brevant.exe";
    std::ofstream(file) << "x";
    // The file carries the mark as well, so it can be turned down only for not being a folder.
    fs::permissions(file, fs::perms::set_gid, fs::perm_options::add);
    ::umask(022);
    EXPECT_FALSE(platform::shareNewFilesWithGroupOf((folder / "missing").string()));
    EXPECT_FALSE(platform::shareNewFilesWithGroupOf(file.string()));
    EXPECT_EQ(currentMask(), 022u);
}

} // namespace
#endif
