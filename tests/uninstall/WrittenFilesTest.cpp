#include "uninstall/WrittenFiles.h"

#include "TestSandbox.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "bytes";
}

// A root as the programs leave it after some use, once the installer removed its own files:
// version folders, the local store, downloads with their companions and a cut one.
fs::path writtenRoot(const std::string& name)
{
    const fs::path root = makeTestFolder(name);
    for (const char* written :
         {"boot/10.2.0.1/brevant.exe", "boot/10.2.0.1/Voltari.ultimouso", "boot/shared/Voltari.db3",
          "boot/shared/Voltari.db3-journal", "repository/BREVANT/APP/brevant.exe",
          "repository/BREVANT/APP/brevant.exe.sha1", "repository/BREVANT/APP/core.dll.download"}) {
        writeFile(root / written);
    }
    fs::create_directories(root / "boot/10.1.9.0/empty");
    return root;
}

TEST(WrittenFiles, RemovesBootRepositoryAndTheEmptiedRoot)
{
    for (const bool separatorAtTheEnd : {false, true}) {
        const fs::path root = writtenRoot("root");
        std::string error;
        EXPECT_TRUE(
            uninstall::removeWrittenFiles(root.string() + (separatorAtTheEnd ? "/" : ""), &error))
            << error;
        EXPECT_FALSE(fs::exists(root));
    }
}

TEST(WrittenFiles, KeepsTheRootWithWhatElseIsInIt)
{
    const fs::path root = writtenRoot("root-with-notes");
    writeFile(root / "notas.txt");

    std::string error;
    EXPECT_TRUE(uninstall::removeWrittenFiles(root.string(), &error)) << error;
    EXPECT_FALSE(fs::exists(root / "boot"));
    EXPECT_FALSE(fs::exists(root / "repository"));
    EXPECT_TRUE(fs::exists(root / "notas.txt"));
}

// A link among the written files goes as the link; the folder it leads to outside the root
// stays with its files.
TEST(WrittenFiles, RemovesALinkButNotWhatItLeadsTo)
{
    const fs::path outside = makeTestFolder("outside");
    writeFile(outside / "keep.txt");
    const fs::path root = makeTestFolder("linked-root");
    fs::create_directories(root / "boot");
    writeFile(root / "Brevant.exe");
    std::error_code linkError;
    fs::create_directory_symlink(outside, root / "boot" / "10.2.0.1", linkError);
    if (linkError) {
        GTEST_SKIP() << "no folder links here: " << linkError.message();
    }

    std::string error;
    EXPECT_TRUE(uninstall::removeWrittenFiles(root.string(), &error)) << error;
    EXPECT_FALSE(fs::exists(root / "boot"));
    EXPECT_TRUE(fs::exists(root / "Brevant.exe"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

} // namespace
