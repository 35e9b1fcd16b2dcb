/*
 * Runs the updater's file manager and its SHA-1 classes against real files in a sandbox and
 * compares the results with known digests, folder listings and file contents. The FileManager
 * fixture points VOLTARI_PATH at a new installation root before each of its tests, and a
 * TFileManager built afterwards derives its shared, root, repository and version folders from it.
 * Tests then place files and their .sha1 companions in the repository, call the manager, and look
 * at what is on disk. Parameterised suites carry the case tables, while plainSHA1, plainSHA256 and
 * artefactOf build the recipe entries a file is judged against. Tests that copy into the version
 * folder call createRootVersionPath first.
 */
#include "distribution/FileManager.h"

#include "QtPrinting.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "distribution/BackgroundSHA1.h"
#include "distribution/SHA1.h"
#include "distribution/SHA256.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

QString sandboxFolder(const std::string& name)
{
    // The closing slash lets callers append relative names directly, as in fRoot + "boot/shared".
    return QString::fromStdString(makeTestFolder(name).string()) + u'/';
}

// The manager hands out its folders and files in the system's own form, "\\" on Windows.
QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A repository under a fresh installation root, with the updater in root/boot/shared.
class FileManager : public testing::Test {
protected:
    // Runs before each test body, so a test that changes or unsets the variable does not affect
    // the next one. The variable belongs to the whole process, and a test wanting another value
    // must set it before it creates its TFileManager.
    void SetUp() override
    {
        fRoot = sandboxFolder("install");
        qputenv("VOLTARI_PATH", (fRoot + QStringLiteral("boot/shared")).toUtf8());
    }
    QString fRoot;
};

TEST_F(FileManager, FoldersFollowVoltariPath)
{
    // The variable was set without a closing slash, yet the folders come back with one. The root
    // is the shared path with its trailing boot/shared taken off, and the repository folder
    // already exists once the manager is constructed.
    const TFileManager manager;
    EXPECT_EQ(manager.sharedPath(), native(fRoot + QStringLiteral("boot/shared/")));
    EXPECT_EQ(manager.rootPath(), native(fRoot));
    EXPECT_EQ(manager.repositoryPath(), native(fRoot + QStringLiteral("repository/")));
    EXPECT_TRUE(QFileInfo(manager.repositoryPath()).isDir());
}

// With Boot/Shared the ending does not match, so nothing is removed: root and shared path are the
// same folder and the repository lies inside it. The value also ends in a slash here, which must
// not be doubled.
TEST_F(FileManager, BootSharedIsRemovedOnlyInItsExactCase)
{
    qputenv("VOLTARI_PATH", (fRoot + QStringLiteral("Boot/Shared/")).toUtf8());
    const TFileManager manager;
    EXPECT_EQ(manager.rootPath(), manager.sharedPath());
    EXPECT_EQ(manager.repositoryPath(), native(fRoot + QStringLiteral("Boot/Shared/repository/")));
}

TEST_F(FileManager, WithoutVoltariPathCreationFails)
{
    qunsetenv("VOLTARI_PATH");
    try {
        TFileManager manager;
        // Reached only when the constructor did not throw. FAIL records the failure and leaves the
        // test.
        FAIL() << "created without VOLTARI_PATH";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Bah VOLTARI_PATH = sharedPath nao informado");
    }
}

TEST_F(FileManager, VersionFolderNameLosesInvalidCharacters)
{
    // Each invalid character becomes one underscore, so the length is kept: the eight characters
    // between a and b in the second name give eight underscores. The slash in 2024.1/2 is replaced
    // too, otherwise the version would become two nested folders. A second call moves versionPath
    // to the new folder.
    TFileManager manager;
    manager.createRootVersionPath(QStringLiteral("2024.1/2"));
    EXPECT_EQ(manager.versionPath(), native(fRoot + QStringLiteral("boot/2024.1_2/")));
    EXPECT_TRUE(QFileInfo(manager.versionPath()).isDir());
    manager.createRootVersionPath(QStringLiteral("a\"*:<>?\\|b"));
    EXPECT_EQ(manager.versionPath(), native(fRoot + QStringLiteral("boot/a________b/")));
}

TEST_F(FileManager, FileUrisMapIntoTheRepository)
{
    const TFileManager manager;
    const QString repository = manager.repositoryPath();
    // Relative URIs are joined to the repository folder with either kind of slash, while an
    // absolute path comes back as it is and not below the repository. Whether a path stays below
    // its folder is a separate question, answered by isSafeRelativePath.
    EXPECT_EQ(manager.getFullFileName(QStringLiteral("APP/tool/1.0/tool-1.0.dll")),
              native(repository + QStringLiteral("APP/tool/1.0/tool-1.0.dll")));
    EXPECT_EQ(manager.getFullFileName(QStringLiteral("APP\\tool.dll")),
              native(repository + QStringLiteral("APP/tool.dll")));
    EXPECT_EQ(manager.getFullFileName(QStringLiteral("/etc/passwd")),
              native(QStringLiteral("/etc/passwd")));
    // These characters are refused with an exception, unlike in version folder names, where they
    // are replaced. The last entry holds a tab, a control character.
    for (const char* invalid : {"a<b", "a>b", "a|b", "a\"b", "a\tb"}) {
        EXPECT_THROW(manager.getFullFileName(QString::fromLatin1(invalid)), std::invalid_argument)
            << invalid;
    }
}

// One row of the path table. The name becomes the suffix of the test's name, so it has to be
// unique within the suite and made of letters and digits.
struct SafePathCase {
    const char* name;
    const char* path;
    bool safe;
};

class SafeRelativePath : public testing::TestWithParam<SafePathCase> {};

TEST_P(SafeRelativePath, OnlyPathsThatStayBelowTheirFolderPass)
{
    // Decoded as UTF-8 because some rows hold superscript digits outside ASCII.
    EXPECT_EQ(TFileManager::isSafeRelativePath(QString::fromUtf8(GetParam().path)),
              GetParam().safe);
}

// A device name is recognised in each segment, in either case, by the part before the first dot
// with trailing blanks dropped: "aux.tar.gz" gives aux and "prn .txt" gives prn, so both are
// refused. COM and LPT count only with a single digit, where superscript one and three act as
// digits but superscript four does not; hence COM10.dll and COM.dll pass. Two dots are refused as
// a whole segment but allowed inside a name such as "v1..2". Segments ending in a dot or blank are
// refused, since Windows strips those endings.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeRelativePath,
    testing::Values(SafePathCase{"Plain", "APP/brevant.exe", true},
                    SafePathCase{"DotsInNames", "APP/v1..2/a..b.dll", true},
                    SafePathCase{"Empty", "", false},
                    SafePathCase{"Absolute", "/etc/cron.d/x", false},
                    SafePathCase{"AbsoluteBackslash", "\\Windows\\x.dll", false},
                    SafePathCase{"Drive", "C:/Windows/x.dll", false},
                    SafePathCase{"DriveRelative", "C:x.dll", false},
                    SafePathCase{"ParentSegment", "APP/../../x", false},
                    SafePathCase{"ParentWithBackslash", "APP\\..\\..\\x", false},
                    SafePathCase{"OnlyParent", "..", false}, SafePathCase{"OnlyDot", ".", false},
                    SafePathCase{"DotsAndBlanksSegment", "APP/. ./x", false},
                    SafePathCase{"EndsInAFolder", "APP/lib/", false},
                    SafePathCase{"ControlCharacter", "APP/a\nb", false},
                    SafePathCase{"Device", "CON", false},
                    SafePathCase{"DeviceWithExtension", "APP/NUL.txt", false},
                    SafePathCase{"DeviceLowerCase", "app/com1.dll", false},
                    SafePathCase{"DeviceAsFolder", "APP/Lpt9/x.dll", false},
                    SafePathCase{"DeviceWithTwoExtensions", "APP/aux.tar.gz", false},
                    SafePathCase{"DeviceWithBlankBeforeExtension", "APP/prn .txt", false},
                    SafePathCase{"DeviceSuperscriptDigit", "APP/COM\u00b9.dll", false},
                    SafePathCase{"DeviceSuperscriptThree", "APP/lpt\u00b3", false},
                    SafePathCase{"ConsoleInput", "APP/CONIN$", false},
                    SafePathCase{"ConsoleOutput", "APP/conout$.log", false},
                    SafePathCase{"TrailingDot", "APP/brevant.exe.", false},
                    SafePathCase{"TrailingBlank", "APP/brevant.exe ", false},
                    SafePathCase{"FolderWithTrailingDot", "APP./brevant.exe", false},
                    SafePathCase{"DeviceNameInside", "APP/CONSOLE.dll", true},
                    SafePathCase{"DeviceNameAfterADot", "APP/x.CON", true},
                    SafePathCase{"PortWithoutDigit", "APP/COM.dll", true},
                    SafePathCase{"PortWithTwoDigits", "APP/COM10.dll", true},
                    SafePathCase{"SuperscriptFour", "APP/COM\u2074.dll", true},
                    SafePathCase{"LeadingDot", "APP/.config", true}),
    [](const testing::TestParamInfo<SafePathCase>& info) { return info.param.name; });

// Update and Final throw until Init has been called, and Final closes the hash again, so a second
// Final needs a new Init. Feeding "a" and then "bc" must give the digest of "abc". The last digest
// is that of empty input, which shows that Init leaves nothing behind from the earlier message.
TEST(SHA1, KnownDigestsAndTheInitialiseFeedFinishContract)
{
    TSHA1 hash;
    EXPECT_THROW(hash.Update(QByteArrayLiteral("abc")), std::logic_error);
    EXPECT_THROW(hash.Final(), std::logic_error);
    hash.Init();
    hash.Update(QByteArrayLiteral("a"));
    hash.Update(QByteArrayLiteral("bc"));
    EXPECT_EQ(hash.Final(), QStringLiteral("A9993E364706816ABA3E25717850C26C9CD0D89D"));
    try {
        hash.Final();
        FAIL() << "finished twice";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "SHA1: Not initialized");
    }
    hash.Init();
    EXPECT_EQ(hash.Final(), QStringLiteral("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"));
}

// Makes repeatable test bytes without storing them. With shift 0 the bytes start 0, 138, 25, and
// shift 1 raises each by one modulo 251. The sequence repeats after 251 bytes, an odd length that
// never lines up with a power-of-two block, so swapped or repeated blocks would alter the digest.
QByteArray patternBytes(qsizetype size, int shift)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>((i * 7919 + shift) % 251);
    }
    return data;
}

// Hashes everything in one Update on the calling thread. Other tests use it as the reference for
// the background hash and for a recipe's SHA-1.
QString plainSHA1(const QByteArray& data)
{
    TSHA1 plain;
    plain.Init();
    plain.Update(data);
    return plain.Final();
}

TEST(SHA1, TheBackgroundDigestEqualsThePlainOneWhateverTheChunks)
{
    const QByteArray data = patternBytes(5 * 1024 * 1024 + 777, 0);
    // One object serves all the lengths, so each Init must also clear what the previous,
    // differently sized stream left. The lengths cover no input at all, a few bytes, exactly 1
    // MiB, and sizes that end part of the way through a block.
    TBackgroundSHA1 background;
    for (const qsizetype length : {qsizetype(0), qsizetype(10), qsizetype(1024 * 1024),
                                   qsizetype(3 * 1024 * 1024 + 5), data.size()}) {
        TSHA1 plain;
        plain.Init();
        plain.Update(data.constData(), length);
        background.Init();
        // Uneven chunks cross the block boundaries at every offset.
        for (qsizetype offset = 0, step = 1; offset < length; offset += step, step = step * 3 + 1) {
            // The chunks grow as 1, 4, 13, 40 and so on, and the last one is cut to what remains.
            // For length 10 they are 1, 4 and 5 bytes. For length 0 the loop does not run and
            // Final follows Init directly.
            background.Update(data.constData() + offset, std::min(step, length - offset));
        }
        EXPECT_EQ(background.Final(), plain.Final()) << length;
    }
}

// Streams share their blocks: ones hashed at the same time, or one after another, must never
// see each other's bytes.
TEST(SHA1, BackgroundStreamsAtOnceAndInTurnKeepTheirOwnBytes)
{
    // Four inputs that differ in both content and length, each 4099 bytes longer than the one
    // before, so bytes taken from another stream would show up in the digest.
    std::vector<QByteArray> inputs;
    for (int shift = 0; shift < 4; ++shift) {
        inputs.push_back(patternBytes(7 * 1024 * 1024 + shift * 4099, shift));
    }
    // Sized before the threads start, so each thread writes only its own element and the vector
    // never reallocates. That is why no lock is needed.
    std::vector<QString> digests(inputs.size());
    const auto hash = [&](std::size_t index) {
        // Three rounds, each with a new object, let a stream start on blocks that an earlier one
        // has already used.
        for (int round = 0; round < 3; ++round) {
            TBackgroundSHA1 background;
            background.Init();
            const QByteArray& data = inputs[index];
            for (qsizetype offset = 0; offset < data.size(); offset += 300000) {
                background.Update(data.constData() + offset,
                                  std::min<qsizetype>(300000, data.size() - offset));
            }
            const QString digest = background.Final();
            // The first round stores its digest and later rounds compare with it. On a difference
            // the slot receives a text that can never equal a digest, and the early return keeps a
            // later round from overwriting it, so the comparison on the main thread is sure to
            // fail.
            if (round > 0 && digest != digests[index]) {
                digests[index] = QStringLiteral("changed between rounds");
                return;
            }
            digests[index] = digest;
        }
    };
    std::vector<std::thread> streams;
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        streams.emplace_back(hash, index);
    }
    // All threads must have finished before the digests are read, and a std::thread destroyed
    // while still joinable would end the process.
    for (std::thread& stream : streams) {
        stream.join();
    }
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        EXPECT_EQ(digests[index], plainSHA1(inputs[index])) << index;
    }
}

TEST_F(FileManager, FileSHA1HashesWholeFilesOfAnySize)
{
    const QString file = fRoot + QStringLiteral("big.bin");
    // Longer than one 16 KiB block and not a multiple of it.
    writeTestFile(file, QByteArray(40000, 'a'));
    // 40000 bytes are two full 16 KiB blocks, 32768 bytes, and a remainder of 7232, so the last,
    // short read must be hashed at its true length. A missing file yields an empty string and no
    // exception.
    EXPECT_EQ(TFileManager::FileSHA1(file),
              QStringLiteral("21359AE00FDAE480D2157C838DD5690570FEBAEB"));
    EXPECT_EQ(TFileManager::FileSHA1(fRoot + QStringLiteral("missing")), QString());
}

struct CompanionCase {
    const char* name;
    QByteArray companion; // empty: no companion file
    bool valid;
};

// Takes WithParamInterface and not TestWithParam because testing::Test already comes in through
// the FileManager fixture, which also gives each case its own repository.
class CompanionCheck : public FileManager, public testing::WithParamInterface<CompanionCase> {};

// The artefact holds "abc" in each case and the requested digest is the right one for it, so only
// the companion can change the outcome. Without a companion the answer is false although the bytes
// match: isValidCheckSumSHA1 does not fall back to hashing the file.
TEST_P(CompanionCheck, TheCompanionDecidesWhetherAnArtefactIsPresent)
{
    const TFileManager manager;
    const QString uri = QStringLiteral("APP/tool/1.0/tool-1.0.dll");
    writeTestFile(manager.getFullFileName(uri), "abc");
    if (!GetParam().companion.isEmpty()) {
        writeTestFile(manager.repositoryPath() + QStringLiteral("APP/tool/1.0/tool-1.0.sha1"),
                      GetParam().companion);
    }
    EXPECT_EQ(manager.isValidCheckSumSHA1(
                  uri, QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d")),
              GetParam().valid);
}

// Letter case does not matter and a leading UTF-8 byte order mark is skipped, but a trailing line
// break makes the companion invalid. The byte order mark stands in a string literal of its own
// because a hex escape takes in all the hex digits that follow it, and the digest starts with
// some.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionCheck,
    testing::Values(CompanionCase{"Missing", {}, false},
                    CompanionCase{"Matching", "A9993E364706816ABA3E25717850C26C9CD0D89D", true},
                    CompanionCase{"LowerCase", "a9993e364706816aba3e25717850c26c9cd0d89d", true},
                    CompanionCase{"OtherDigest", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709", false},
                    CompanionCase{"TrailingLineBreak", "A9993E364706816ABA3E25717850C26C9CD0D89D\n",
                                  false},
                    CompanionCase{"ByteOrderMark",
                                  "\xEF\xBB\xBF"
                                  "A9993E364706816ABA3E25717850C26C9CD0D89D",
                                  true}),
    [](const testing::TestParamInfo<CompanionCase>& info) { return info.param.name; });

TEST_F(FileManager, EachFileHasItsOwnCompanionAndTheSharedOneOfEarlierInstallationsIsRead)
{
    const TFileManager manager;
    const QString abc = QStringLiteral("A9993E364706816ABA3E25717850C26C9CD0D89D");
    const QString empty = QStringLiteral("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    // Two files that differ only in extension: a companion named by replacing the extension would
    // be tool.sha1 for both, and the second write would overwrite the first. Appending .sha1 to
    // the full name keeps them apart.
    writeTestFile(manager.getFullFileName(QStringLiteral("APP/tool.dll")), "abc");
    writeTestFile(manager.getFullFileName(QStringLiteral("APP/tool.exe")), "");
    manager.createOrUpdateFileSHA1(QStringLiteral("APP/tool.dll"));
    manager.createOrUpdateFileSHA1(QStringLiteral("APP/tool.exe"));
    EXPECT_EQ(readTestFile(manager.repositoryPath() + QStringLiteral("APP/tool.dll.sha1")),
              abc.toLatin1());
    EXPECT_EQ(readTestFile(manager.repositoryPath() + QStringLiteral("APP/tool.exe.sha1")),
              empty.toLatin1());
    EXPECT_TRUE(manager.isValidCheckSumSHA1(QStringLiteral("APP/tool.dll"), abc));
    EXPECT_TRUE(manager.isValidCheckSumSHA1(QStringLiteral("APP/tool.exe"), empty));

    // An earlier installation's companion, shared by extension, speaks for a file only while
    // the file has none of its own.
    writeTestFile(manager.repositoryPath() + QStringLiteral("APP/tool.sha1"), empty.toLatin1());
    EXPECT_TRUE(manager.isValidCheckSumSHA1(QStringLiteral("APP/tool.dll"), abc));
    QFile::remove(manager.repositoryPath() + QStringLiteral("APP/tool.dll.sha1"));
    // With its own companion gone, tool.dll is judged by the shared one, which holds the digest of
    // empty input. So the true digest of its bytes is refused and the empty one accepted.
    EXPECT_FALSE(manager.isValidCheckSumSHA1(QStringLiteral("APP/tool.dll"), abc));
    EXPECT_TRUE(manager.isValidCheckSumSHA1(QStringLiteral("APP/tool.dll"), empty));

    manager.dropCompanion(QStringLiteral("APP/tool.dll"));
    // Its own companion had already been deleted, so this shows that dropCompanion removes the
    // shared one as well.
    EXPECT_FALSE(manager.isValidCheckSumSHA1(QStringLiteral("APP/tool.dll"), empty));
    // The dot in the folder name v1.2 must not be taken for the start of an extension. For a file
    // without an extension both naming schemes give the same path.
    EXPECT_EQ(TFileManager::companionPath(QStringLiteral("/r/v1.2/NOEXT")),
              QStringLiteral("/r/v1.2/NOEXT.sha1"));
    EXPECT_EQ(TFileManager::legacyCompanionPath(QStringLiteral("/r/v1.2/NOEXT")),
              QStringLiteral("/r/v1.2/NOEXT.sha1"));
    EXPECT_EQ(TFileManager::legacyCompanionPath(QStringLiteral("/r/APP/tool.dll")),
              QStringLiteral("/r/APP/tool.sha1"));
}

QString plainSHA256(const QByteArray& data)
{
    TSHA256 digest;
    digest.Init();
    digest.Update(data.constData(), data.size());
    return digest.Final();
}

// An artefact of a recipe that lists `content` under `fileUri`, with its SHA-256 or without.
TSQLArtefato artefactOf(const QString& fileUri, const QByteArray& content, bool withSha256)
{
    TSQLArtefato artefato;
    // The digests and size describe the content the recipe lists, which may differ from what a
    // test puts on disk under that URI. An empty sha256 stands for a recipe without one.
    artefato.fileUri = fileUri;
    artefato.sha1 = plainSHA1(content);
    artefato.sha256 = withSha256 ? plainSHA256(content) : QString();
    artefato.filesize = content.size();
    return artefato;
}

// The optional members keep "no companion file" apart from a companion with empty content.
struct InRepositoryCase {
    const char* name;
    QByteArray bytes;
    // The companion's content; none: no companion.
    std::optional<QByteArray> companion;
    bool withSha256;
    bool present;
    // The companion's content afterwards; none: no companion.
    std::optional<QByteArray> companionAfter;
};

class InRepository : public FileManager, public testing::WithParamInterface<InRepositoryCase> {};

// A companion that does not vouch for the recipe's digest is checked against the bytes before
// the file is fetched again.
TEST_P(InRepository, AFileWithoutAVouchingCompanionIsHashedBeforeItIsFetchedAgain)
{
    const InRepositoryCase& param = GetParam();
    const TFileManager manager;
    const QString uri = QStringLiteral("APP/tool.dll");
    const QString companion = manager.repositoryPath() + QStringLiteral("APP/tool.dll.sha1");
    writeTestFile(manager.getFullFileName(uri), param.bytes);
    if (param.companion) {
        writeTestFile(companion, *param.companion);
    }
    const TSQLArtefato artefato = artefactOf(uri, "release bytes", param.withSha256);
    // The call can change the disk although the manager is const: when the bytes prove right, it
    // writes or replaces the companion, which the checks below look at.
    EXPECT_EQ(manager.isInRepository(artefato), param.present);
    if (param.companionAfter) {
        EXPECT_EQ(readTestFile(companion), *param.companionAfter);
    } else {
        EXPECT_FALSE(QFileInfo::exists(companion));
    }
}

// A companion holds just the upper-case hex digest, without a line break, so these bytes serve
// both as its input and as its expected content.
const QByteArray releaseSha1 = plainSHA1("release bytes").toLatin1();
const QByteArray otherSha1 = plainSHA1("other bytes").toLatin1();

// Right bytes count as present whatever the companion said, and afterwards the companion holds
// their digest. Wrong bytes are absent: no companion is made for them, and one that correctly
// describes them stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, InRepository,
    testing::Values(InRepositoryCase{"VouchingCompanion", "release bytes", releaseSha1, false, true,
                                     releaseSha1},
                    InRepositoryCase{"MissingCompanion", "release bytes", std::nullopt, false, true,
                                     releaseSha1},
                    InRepositoryCase{"StaleCompanion", "release bytes", otherSha1, true, true,
                                     releaseSha1},
                    InRepositoryCase{"OtherBytesWithoutCompanion", "other bytes", std::nullopt,
                                     false, false, std::nullopt},
                    InRepositoryCase{"OtherBytesWithTheirOwnCompanion", "other bytes", otherSha1,
                                     true, false, otherSha1}),
    [](const testing::TestParamInfo<InRepositoryCase>& info) { return info.param.name; });

TEST_F(FileManager, AFileWhoseSha1MatchesButNotItsSha256IsNotInTheRepository)
{
    const TFileManager manager;
    const QString uri = QStringLiteral("APP/tool.dll");
    writeTestFile(manager.getFullFileName(uri), "release bytes");
    // The recipe's SHA-1 and size fit the file and only the SHA-256 is changed. Both digests must
    // agree, and no companion may be written, since it would record just the SHA-1 that matched.
    TSQLArtefato artefato = artefactOf(uri, "release bytes", true);
    artefato.sha256 = plainSHA256("other bytes");
    EXPECT_FALSE(manager.isInRepository(artefato));
    EXPECT_FALSE(QFileInfo::exists(manager.repositoryPath() + QStringLiteral("APP/tool.dll.sha1")));
}

// Another user of a shared installation plants links under the names a companion and a copy
// into the version folder were once written to first: what they lead to stays as it was.
TEST_F(FileManager, LinksPlantedUnderTemporaryNamesLeadNowhere)
{
    TFileManager manager;
    manager.createRootVersionPath(QStringLiteral("10.2"));
    const QString victim = fRoot + QStringLiteral("outside/victim.txt");
    writeTestFile(victim, "victim");
    const QString artefact = manager.getFullFileName(QStringLiteral("APP/tool.dll"));
    writeTestFile(artefact, "abc");
    // The links have to exist before the manager writes anything. ASSERT stops the test if one
    // cannot be made, because the later checks would then pass without proving anything.
    ASSERT_TRUE(
        QFile::link(victim, TFileManager::companionPath(artefact) + QStringLiteral(".new")));
    ASSERT_TRUE(QFile::link(victim, manager.versionPath() + QStringLiteral("tool.dll.copying")));

    manager.createOrUpdateFileSHA1(QStringLiteral("APP/tool.dll"));
    QString from = QStringLiteral("APP/tool.dll");
    QString to = QStringLiteral("tool.dll");
    EXPECT_TRUE(manager.copyFileToVersion(from, to, artefactOf(from, "abc", false)));

    EXPECT_EQ(readTestFile(victim), "victim");
    EXPECT_FALSE(QFileInfo(TFileManager::companionPath(artefact)).isSymLink());
    EXPECT_TRUE(
        manager.isValidCheckSumSHA1(QStringLiteral("APP/tool.dll"),
                                    QStringLiteral("A9993E364706816ABA3E25717850C26C9CD0D89D")));
    // By now copyFileToVersion has replaced the short name in this variable with the target's full
    // path.
    EXPECT_FALSE(QFileInfo(to).isSymLink());
    EXPECT_EQ(readTestFile(to), "abc");

    // A file written into the repository whole takes the place of a link at its name.
    const QString written = manager.getFullFileName(QStringLiteral("APP/tool.ini"));
    ASSERT_TRUE(QFile::link(victim, written));
    manager.copyFileToRepository("ini", QStringLiteral("APP/tool.ini"));
    EXPECT_EQ(readTestFile(victim), "victim");
    EXPECT_FALSE(QFileInfo(written).isSymLink());
    EXPECT_EQ(readTestFile(written), "ini");
}

TEST_F(FileManager, CopyToVersionNamesBothFilesAndAMissingSourceLeavesNoTarget)
{
    TFileManager manager;
    manager.createRootVersionPath(QStringLiteral("10.2"));
    writeTestFile(manager.getFullFileName(QStringLiteral("APP/lib.dll")), "new lib");
    QString from = QStringLiteral("APP/lib.dll");
    QString to = QStringLiteral("lib.dll");
    // Both names are passed as variables because the call overwrites them with full paths. The
    // artefact is built from the relative URI, since arguments are evaluated before the call
    // changes from.
    EXPECT_TRUE(manager.copyFileToVersion(from, to, artefactOf(from, "new lib", false)));
    EXPECT_EQ(from, manager.repositoryPath() + QStringLiteral("APP/lib.dll"));
    EXPECT_EQ(to, manager.versionPath() + QStringLiteral("lib.dll"));
    EXPECT_EQ(readTestFile(to), QByteArray("new lib"));

    QString missing = QStringLiteral("APP/missing.dll");
    QString target = QStringLiteral("missing.dll");
    EXPECT_THROW(manager.copyFileToVersion(missing, target, artefactOf(missing, "", false)),
                 std::runtime_error);
    // The listing still shows just lib.dll, so the failed copy left neither an empty target nor a
    // temporary file.
    EXPECT_EQ(QDir(manager.versionPath()).entryList(QDir::Files),
              QStringList{QStringLiteral("lib.dll")});
}

// Fifty users starting one version at once must not rewrite its folder under each other's
// running clients: a file with the recipe's bytes is left as it is, one with other bytes of the
// same size is replaced.
TEST_F(FileManager, CopyToVersionLeavesAFileWithTheRecipesBytesUntouched)
{
    TFileManager manager;
    manager.createRootVersionPath(QStringLiteral("10.2"));
    // A modification time three days back marks the file in place: if it survives the copy, the
    // file was not rewritten.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    // Both texts are ten bytes long, so the size cannot tell them apart and the content has to be
    // compared.
    for (const char* inPlace : {"new client", "old client"}) {
        SCOPED_TRACE(inPlace);
        writeTestFile(manager.getFullFileName(QStringLiteral("APP/brevant.exe")), "new client");
        const QString place = manager.versionPath() + QStringLiteral("brevant.exe");
        writeTestFile(place, inPlace);
        {
            // The time can only be set on an open file, and the scope closes it again before the
            // copy runs.
            QFile file(place);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QString from = QStringLiteral("APP/brevant.exe");
        QString to = QStringLiteral("brevant.exe");
        EXPECT_TRUE(manager.copyFileToVersion(from, to, artefactOf(from, "new client", false)));
        EXPECT_EQ(readTestFile(place), QByteArray("new client"));
        // The old time must remain exactly when the file already held "new client"; for "old
        // client" the two sides are both false. Whole seconds are compared because a file system
        // may not keep the milliseconds.
        EXPECT_EQ(QFileInfo(place).lastModified().toSecsSinceEpoch() == old.toSecsSinceEpoch(),
                  QByteArray(inPlace) == "new client");
    }
}

// Bytes of a size that takes more than one block to compare.
QByteArray largeContent(char last)
{
    QByteArray content(600 * 1024, 'x');
    // Two such contents differ only in their very last byte, so a comparison that stopped early
    // would call them equal.
    content.back() = last;
    return content;
}

// Rows with inUse or raises set must also give a target, because the test changes that file's
// permissions and reads its expected content from the row.
struct VersionTargetCase {
    const char* name;
    QByteArray repository;
    // The file in the version folder before the copy; none when it is missing.
    std::optional<QByteArray> target;
    // Made read-only, which is how a file counts as in use here.
    bool inUse;
    bool raises;
};

class VersionTarget : public FileManager, public testing::WithParamInterface<VersionTargetCase> {};

TEST_P(VersionTarget, ATargetInUseStaysOnlyWhenItHoldsTheArtefactsBytes)
{
    const VersionTargetCase& param = GetParam();
    TFileManager manager;
    manager.createRootVersionPath(QStringLiteral("10.2"));
    writeTestFile(manager.getFullFileName(QStringLiteral("APP/brevant.exe")), param.repository);
    const QString place = manager.versionPath() + QStringLiteral("brevant.exe");
    if (param.target) {
        writeTestFile(place, *param.target);
    }
    if (param.inUse) {
        ASSERT_TRUE(QFile::setPermissions(place, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                     QFileDevice::ReadOther));
    }

    QString from = QStringLiteral("APP/brevant.exe");
    QString to = QStringLiteral("brevant.exe");
    const TSQLArtefato artefato = artefactOf(from, param.repository, false);
    if (param.raises) {
        try {
            manager.copyFileToVersion(from, to, artefato);
            // ADD_FAILURE does not leave the test, so the target's content and the folder listing
            // are still checked.
            ADD_FAILURE() << "a target in use with other bytes was left silently";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()),
                      QStringLiteral("Archivo: \"") + place + QStringLiteral("\" en uso."));
        }
        EXPECT_EQ(readTestFile(place), *param.target);
    } else {
        EXPECT_NO_THROW(EXPECT_TRUE(manager.copyFileToVersion(from, to, artefato)));
        EXPECT_EQ(readTestFile(place), param.repository);
    }
    // Nothing half-copied is left beside the target.
    EXPECT_EQ(QDir(manager.versionPath()).entryList(QDir::Files),
              QStringList{QStringLiteral("brevant.exe")});
}

// A target in use is accepted when its bytes already equal the artefact's, since nothing needs
// writing, and raises otherwise. "running client" differs in length from "new client", "old
// client" has the same length, and the two large contents differ only at the end, so each stage of
// the comparison has to notice a difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionTarget,
    testing::Values(
        VersionTargetCase{"Missing", "new client", std::nullopt, false, false},
        VersionTargetCase{"Replaceable", "new client", "old client", false, false},
        VersionTargetCase{"InUseWithTheSameBytes", "new client", "new client", true, false},
        VersionTargetCase{"InUseWithOtherBytes", "new client", "running client", true, true},
        VersionTargetCase{"InUseWithOtherBytesOfTheSameSize", "new client", "old client", true,
                          true},
        VersionTargetCase{"InUseDifferingInTheLastBlock", largeContent('a'), largeContent('b'),
                          true, true},
        VersionTargetCase{"InUseLargeWithTheSameBytes", largeContent('a'), largeContent('a'), true,
                          false}),
    [](const testing::TestParamInfo<VersionTargetCase>& info) { return info.param.name; });

struct TamperedCase {
    const char* name;
    bool withSha256;
    // The recipe's SHA-1 is that of the repository file: only its SHA-256 tells them apart.
    bool sha1Matches;
    // The repository file's bytes; the release's are "release client".
    QByteArray repository;
    // The file in the version folder before the copy; none when it is missing.
    std::optional<QByteArray> target;
};

class TamperedRepository : public FileManager, public testing::WithParamInterface<TamperedCase> {};

// Whoever may write the repository can change a file and leave its companion vouching for the
// release: the bytes copied are checked, not the companion.
TEST_P(TamperedRepository, BytesThatAreNotTheRecipesNeverReachTheVersionFolder)
{
    const TamperedCase& param = GetParam();
    TFileManager manager;
    manager.createRootVersionPath(QStringLiteral("10.2"));
    const QString uri = QStringLiteral("APP/brevant.exe");
    TSQLArtefato artefato = artefactOf(uri, "release client", param.withSha256);
    if (param.sha1Matches) {
        // Must come before the companion is written, so that the companion always carries the
        // SHA-1 the recipe asks for and vouches for the changed file.
        artefato.sha1 = plainSHA1(param.repository);
    }
    writeTestFile(manager.getFullFileName(uri), param.repository);
    const QString companion = manager.repositoryPath() + QStringLiteral("APP/brevant.exe.sha1");
    writeTestFile(companion, artefato.sha1.toLatin1());
    const QString place = manager.versionPath() + QStringLiteral("brevant.exe");
    if (param.target) {
        writeTestFile(place, *param.target);
    }

    QString from = uri;
    QString to = QStringLiteral("brevant.exe");
    // Wrong bytes are reported by returning false, whereas a missing source or a target in use
    // throws. An existing target keeps its old content and a missing one is not created.
    EXPECT_FALSE(manager.copyFileToVersion(from, to, artefato));
    EXPECT_EQ(param.target.has_value(), QFileInfo::exists(place));
    if (param.target) {
        EXPECT_EQ(readTestFile(place), *param.target);
    }
    // The refused copy also removes the companion. isInRepository then has nothing vouching for
    // the file, goes by its bytes and reports it as absent.
    EXPECT_FALSE(QFileInfo::exists(companion));
    EXPECT_FALSE(manager.isInRepository(artefato));
    EXPECT_EQ(QDir(manager.versionPath()).entryList(QDir::Files),
              param.target ? QStringList{QStringLiteral("brevant.exe")} : QStringList());
}

// "planted client" and "release client" are both 14 bytes long, so only a digest reveals the
// change. In the third row the SHA-1 fits as well and the SHA-256 alone decides. The last row's
// content is 600 KiB, so the check has to cover more than one block.
INSTANTIATE_TEST_SUITE_P(
    Cases, TamperedRepository,
    testing::Values(
        TamperedCase{"Sha1", false, false, "planted client", std::nullopt},
        TamperedCase{"Sha256", true, false, "planted client", "old client"},
        TamperedCase{"Sha256OverAMatchingSha1", true, true, "planted client", "old client"},
        TamperedCase{"LargerThanOneBlock", false, false, largeContent('a'), std::nullopt}),
    [](const testing::TestParamInfo<TamperedCase>& info) { return info.param.name; });

TEST_F(FileManager, RepositoryWritesReportOrSkipATargetInUse)
{
    const TFileManager manager;
    manager.copyFileToRepository("data", QStringLiteral("APP/a.dat"));
    EXPECT_EQ(readTestFile(manager.getFullFileName(QStringLiteral("APP/a.dat"))),
              QByteArray("data"));
    // Taking away write permission is what makes the file count as in use.
    QFile::setPermissions(manager.getFullFileName(QStringLiteral("APP/a.dat")),
                          QFileDevice::ReadOwner);
    try {
        manager.copyFileToRepository("other", QStringLiteral("APP/a.dat"));
        FAIL() << "wrote over a file in use";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("Archivo: \"") +
                      manager.getFullFileName(QStringLiteral("APP/a.dat")) +
                      QStringLiteral("\" en uso."));
    }
    // The bootstrap variant meets the same unwritable target but skips it without an exception and
    // leaves its content alone.
    EXPECT_NO_THROW(manager.copyFileToBootstrapRepository("other", QStringLiteral("APP/a.dat")));
    EXPECT_EQ(readTestFile(manager.getFullFileName(QStringLiteral("APP/a.dat"))),
              QByteArray("data"));
    EXPECT_EQ(manager.getFileName(QStringLiteral("APP/a.dat")), QStringLiteral("a.dat"));
    EXPECT_EQ(manager.getFileType(QStringLiteral("APP/a.dat")), QStringLiteral(".dat"));
    // The search starts at the repository folder and finds a file inside APP, so it descends into
    // subfolders, and it returns full paths in the system's own form.
    EXPECT_EQ(TFileManager::getAllFilesFrom(manager.repositoryPath(), QStringLiteral("*.dat")),
              QStringList{manager.getFullFileName(QStringLiteral("APP/a.dat"))});
}

} // namespace
