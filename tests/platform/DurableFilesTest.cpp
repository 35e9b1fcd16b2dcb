/*
 * Exercises the file operations of platform/DurableFiles.h on real files: flushing, renaming over
 * a target, writing several files and removing several. Each test works in its own folder and sets
 * up the files it needs. Both sides are checked: the state left on disk, and on failure a false
 * result with an error text that names the file concerned.
 */
#include "platform/DurableFiles.h"

#include "TestSandbox.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that line ends stay as written. A file that cannot be opened gives an
// empty string.
std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DurableFiles, FlushesAFileAndReplacesTheTargetWithIt)
{
    const fs::path folder = makeTestFolder("durable");
    const fs::path temporary = folder / "core.dll.download";
    const fs::path target = folder / "core.dll";
    // The unnamed stream closes at the end of the statement, so the bytes are written out before
    // the next step.
    std::ofstream(target, std::ios::binary) << "old";
    std::ofstream(temporary, std::ios::binary) << "new bytes";

    std::string error;
    // The flush comes before the rename, so the target's name is not given to content that has yet
    // to reach the disk.
    EXPECT_TRUE(platform::flushFileToDisk(temporary.string(), &error)) << error;
    EXPECT_TRUE(platform::renameDurably(temporary.string(), target.string(), &error)) << error;
    EXPECT_EQ(contentOf(target), "new bytes");
    EXPECT_FALSE(fs::exists(temporary));
}

TEST(DurableFiles, AMissingFileFailsWithItsName)
{
    const fs::path folder = makeTestFolder("durable-missing");
    const fs::path missing = folder / "missing.download";
    std::string error;
    EXPECT_FALSE(platform::flushFileToDisk(missing.string(), &error));
    EXPECT_NE(error.find(missing.string()), std::string::npos) << error;

    // Cleared so that the next message is judged without text from the flush.
    error.clear();
    const fs::path target = folder / "kept.dll";
    std::ofstream(target, std::ios::binary) << "kept";
    EXPECT_FALSE(platform::renameDurably(missing.string(), target.string(), &error));
    // A failed rename is expected to name the target, whereas the failed flush named its own file.
    EXPECT_NE(error.find(target.string()), std::string::npos) << error;
    EXPECT_EQ(contentOf(target), "kept");
}

TEST(DurableFiles, WritesManySmallFilesAndReplacesThoseThere)
{
    const fs::path folder = makeTestFolder("durable-write");
    // These 23 characters are longer than "digest one" with 10, so a write that did not cut the
    // file would leave a tail behind.
    std::ofstream(folder / "core.sha1.new", std::ios::binary) << "a longer former content";
    std::string error;
    EXPECT_TRUE(platform::writeFilesToDisk({{(folder / "core.sha1.new").string(), "digest one"},
                                            {(folder / "report.sha1.new").string(), "digest two"}},
                                           &error))
        << error;
    EXPECT_EQ(contentOf(folder / "core.sha1.new"), "digest one");
    EXPECT_EQ(contentOf(folder / "report.sha1.new"), "digest two");

    // The parent folder does not exist, and the write is expected to fail rather than create it.
    const fs::path nowhere = folder / "missing" / "core.sha1.new";
    EXPECT_FALSE(platform::writeFilesToDisk({{nowhere.string(), "digest"}}, &error));
    EXPECT_NE(error.find("core.sha1.new"), std::string::npos) << error;
}

TEST(DurableFiles, RemovesThePresentFilesAndPassesOverMissingOnes)
{
    const fs::path folder = makeTestFolder("durable-remove");
    fs::create_directories(folder / "lib");
    std::ofstream(folder / "core.sha1", std::ios::binary) << "digest";
    std::ofstream(folder / "lib" / "report.sha1", std::ios::binary) << "digest";
    std::string error;
    // The missing file counts as already removed and must not turn the result into a failure.
    EXPECT_TRUE(platform::removeAllDurably({(folder / "core.sha1").string(),
                                            (folder / "lib" / "report.sha1").string(),
                                            (folder / "missing.sha1").string()},
                                           &error))
        << error;
    EXPECT_TRUE(fs::is_empty(folder / "lib"));
    // The iterator does not descend, so the one entry left is the lib folder itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // A folder in a file's place cannot be removed as a file.
    fs::create_directories(folder / "taken.sha1");
    EXPECT_FALSE(platform::removeAllDurably({(folder / "taken.sha1").string()}, &error));
    EXPECT_NE(error.find("taken.sha1"), std::string::npos) << error;
}

} // namespace
