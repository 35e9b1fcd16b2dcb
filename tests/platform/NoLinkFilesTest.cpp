/*
 * Checks file operations that must act on a name itself and not on what a link under that name
 * leads to. The link tests keep a Victim in a second folder, plant links to it with plantLink, run
 * the operation and then ask whether the victim is untouched. Descriptors that the platform
 * functions hand out are written and closed with writeAll and closeFile. Where links cannot be
 * made the rest of a test is skipped, so the checks that need none come first.
 */
#include "platform/NoLinkFiles.h"

#include "TestSandbox.h"
#include "platform/DurableFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <system_error>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are. A file that cannot be opened reads as empty, and a link
// is followed.
std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Plants a link at `link` to `target`, as another user of a shared folder could. Windows gives
// the right to make one only to some users: an empty answer, the reason otherwise.
std::string plantLink(const fs::path& target, const fs::path& link)
{
#ifdef _WIN32
    // The C++ library of MinGW makes no links.
    const DWORD kind = (fs::is_directory(target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                       SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // Windows takes the name of the link first and its target second, the reverse of this
    // function's parameters.
    if (CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(), kind) == 0) {
        return "cannot make a link here: error " + std::to_string(GetLastError());
    }
    // Wine answers that it made the link, but then shows nothing under its name.
    const DWORD made = GetFileAttributesW(link.wstring().c_str());
    if (made == INVALID_FILE_ATTRIBUTES || (made & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return "the link made here is not seen as one: error " + std::to_string(GetLastError());
    }
    return {};
#else
    std::error_code failure;
    if (fs::is_directory(target)) {
        fs::create_directory_symlink(target, link, failure);
    } else {
        fs::create_symlink(target, link, failure);
    }
    return failure ? "cannot make a link here: " + failure.message() : std::string();
#endif
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would go on without its link. The reason is declared
// within the if, which lets one test use the macro several times.
#define PLANT_LINK(target, link)                                                                   \
    if (const std::string reason = plantLink(target, link); !reason.empty()) {                     \
        GTEST_SKIP() << reason;                                                                    \
    }

// A file outside the shared folder, which a planted link leads to.
struct Victim {
    explicit Victim(const std::string& name)
        : folder(makeTestFolder(name + "-outside"))
        , file(folder / "victim.txt")
    {
        std::ofstream(file, std::ios::binary) << "victim";
    }
    // A victim that was overwritten, emptied or deleted fails this alike, since a missing file
    // reads as empty text.
    bool untouched() const { return contentOf(file) == "victim"; }
    // Stays declared before `file`: members are initialised in this order, and the path of `file`
    // is built from `folder`.
    fs::path folder;
    fs::path file;
};

TEST(NoLinkFiles, UniqueFilesAreNewUnderTheirPrefixAndNeverShareAName)
{
    const fs::path folder = makeTestFolder("unique");
    const std::string prefix = (folder / "core.dll.download").string();
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        std::string path;
        std::string error;
        const int fd = platform::createUniqueFile(prefix, &path, &error);
        ASSERT_GE(fd, 0) << error;
        EXPECT_TRUE(platform::writeAll(fd, "bytes " + std::to_string(i)));
        EXPECT_TRUE(platform::closeFile(fd));
        // rfind with position 0 can match only at the very start, so this asks whether the path
        // begins with the prefix and a tilde.
        EXPECT_EQ(path.rfind(prefix + "~", 0), 0u) << path;
        EXPECT_EQ(contentOf(path), "bytes " + std::to_string(i));
        names.insert(path);
    }
    EXPECT_EQ(names.size(), 3u);
    EXPECT_NE(platform::uniqueName(prefix), platform::uniqueName(prefix));
}

TEST(NoLinkFiles, AFileMadeInPlaceOfALinkLeavesWhatItLedToUntouched)
{
    const Victim victim("replacing");
    const fs::path folder = makeTestFolder("replacing");
    // The former content must be gone after the call, or a shorter new one would keep the tail of
    // the old.
    std::ofstream(folder / "core.sha1.new", std::ios::binary) << "a longer former content";
    std::string error;
    const int former = platform::createReplacingFile((folder / "core.sha1.new").string(), &error);
    ASSERT_GE(former, 0) << error;
    EXPECT_TRUE(platform::closeFile(former));
    EXPECT_EQ(contentOf(folder / "core.sha1.new"), "");
    // Frees the name, as a link cannot be made where a file already stands.
    fs::remove(folder / "core.sha1.new");

    PLANT_LINK(victim.file, folder / "core.sha1.new");
    const int fd = platform::createReplacingFile((folder / "core.sha1.new").string(), &error);
    ASSERT_GE(fd, 0) << error;
    EXPECT_TRUE(platform::writeAll(fd, "digest"));
    EXPECT_TRUE(platform::closeFile(fd));
    EXPECT_TRUE(victim.untouched());
    // Reading the content below would follow a link and find "digest" in either case. This check
    // and the one on the victim show that the bytes went into a new file.
    EXPECT_FALSE(fs::is_symlink(folder / "core.sha1.new"));
    EXPECT_EQ(contentOf(folder / "core.sha1.new"), "digest");

    // The companions of a batch are written the same way.
    PLANT_LINK(victim.file, folder / "report.sha1.new");
    EXPECT_TRUE(
        platform::writeFilesToDisk({{(folder / "report.sha1.new").string(), "digest two"}}, &error))
        << error;
    EXPECT_TRUE(victim.untouched());
    EXPECT_EQ(contentOf(folder / "report.sha1.new"), "digest two");
}

TEST(NoLinkFiles, OnlyAPlainFileWithOneNameIsOpened)
{
    const Victim victim("plain");
    const fs::path folder = makeTestFolder("plain");
    std::ofstream(folder / "core.dll.download", std::ios::binary) << "kept";
    fs::create_directories(folder / "folder.download");
    // A hard link is a plain file to every check of its type; only its count of names, 2 here,
    // gives it away.
    fs::create_hard_link(victim.file, folder / "second-name.download");
    // Tries reading and writing in turn. Each round first opens the good file, so that a function
    // refusing everything would fail too, and then expects each given name to be refused with a
    // message that contains it.
    const auto refuses = [&](std::initializer_list<const char*> refused) {
        for (const bool forWriting : {false, true}) {
            std::string error;
            const int fd = platform::openPlainFile((folder / "core.dll.download").string(),
                                                   forWriting, &error);
            EXPECT_GE(fd, 0) << error;
            // When the opening failed, the left side keeps closeFile from getting a negative
            // descriptor; the line above has already reported it.
            EXPECT_TRUE(fd < 0 || platform::closeFile(fd));
            for (const char* name : refused) {
                // Emptied each time, so that a message left by an earlier refusal cannot pass for
                // this one.
                error.clear();
                EXPECT_LT(platform::openPlainFile((folder / name).string(), forWriting, &error), 0)
                    << name;
                EXPECT_NE(error.find(name), std::string::npos) << error;
            }
        }
    };
    refuses({"folder.download", "missing.download", "second-name.download"});

    PLANT_LINK(victim.file, folder / "link.download");
    refuses({"link.download"});
    EXPECT_TRUE(victim.untouched());
}

TEST(NoLinkFiles, RemovesAFileBelowAFolderButNotThroughALink)
{
    const Victim victim("below");
    const fs::path base = makeTestFolder("below");
    fs::create_directories(base / "lib" / "deep");
    std::ofstream(base / "lib" / "deep" / "report.dll", std::ios::binary) << "x";

    std::string error;
    EXPECT_TRUE(platform::removeFileBelow(base.string(), "lib/deep/report.dll", &error)) << error;
    EXPECT_FALSE(fs::exists(base / "lib" / "deep" / "report.dll"));
    // A file that is already absent counts as removed.
    EXPECT_TRUE(platform::removeFileBelow(base.string(), "lib/deep/missing.dll", &error)) << error;
    // Two steps up from lib lead out of the base, and below-outside is the folder name that Victim
    // makes from "below".
    EXPECT_FALSE(
        platform::removeFileBelow(base.string(), "lib/../../below-outside/victim.txt", &error));
    EXPECT_TRUE(victim.untouched());

    PLANT_LINK(victim.folder, base / "swapped");
    PLANT_LINK(victim.file, base / "lib" / "victim.txt");
    // A link as the file goes itself; a link as a folder on the way is refused.
    EXPECT_TRUE(platform::removeFileBelow(base.string(), "lib/victim.txt", &error)) << error;
    EXPECT_FALSE(fs::is_symlink(base / "lib" / "victim.txt"));
    EXPECT_FALSE(platform::removeFileBelow(base.string(), "swapped/victim.txt", &error));
    EXPECT_NE(error.find("swapped"), std::string::npos) << error;
    // lib/.. leads back to the base, so this is the same link reached by a detour.
    EXPECT_FALSE(platform::removeFileBelow(base.string(), "lib/../swapped/victim.txt", &error));
    EXPECT_TRUE(victim.untouched());
}

TEST(NoLinkFiles, RemovesATreeWithoutFollowingTheLinksInIt)
{
    const Victim victim("tree");
    const fs::path tree = makeTestFolder("tree") / "10.8.0.1";
    // A function of its own because the tree is built twice: removeTree takes the first one away
    // before links are planted in the second.
    const auto makeTree = [&] {
        fs::create_directories(tree / "lib" / "deep");
        std::ofstream(tree / "lib" / "deep" / "report.dll", std::ios::binary) << "x";
        std::ofstream(tree / "brevant.exe", std::ios::binary) << "x";
        // A read-only file must not stop the removal; Windows refuses to delete one while the
        // attribute is set.
        fs::permissions(tree / "brevant.exe", fs::perms::owner_read, fs::perm_options::replace);
    };
    makeTree();
    std::string error;
    EXPECT_TRUE(platform::removeTree(tree.string(), &error)) << error;
    // symlink_status looks at the name itself. Plain exists() follows links, so a leftover link to
    // a missing target would pass as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_TRUE(platform::removeTree(tree.string(), &error)) << error;

    makeTree();
    PLANT_LINK(victim.folder, tree / "lib" / "outside");
    PLANT_LINK(victim.file, tree / "victim.txt");
    EXPECT_TRUE(platform::removeTree(tree.string(), &error)) << error;
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_TRUE(victim.untouched());

    // A folder that is itself a link goes as the link.
    const fs::path swapped = tree.parent_path() / "10.8.0.2";
    PLANT_LINK(victim.folder, swapped);
    EXPECT_TRUE(platform::removeTree(swapped.string(), &error)) << error;
    EXPECT_FALSE(fs::exists(fs::symlink_status(swapped)));
    EXPECT_TRUE(victim.untouched());
}

} // namespace
