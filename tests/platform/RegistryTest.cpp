#include "platform/Registry.h"

#include "TestSandbox.h"
#include "platform/IniText.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

#ifdef _WIN32
#include "platform/WideText.h"

#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

using platform::registry::Hive;
namespace registry = platform::registry;

// The outer backslashes are part of the input: the platform-specific tests below look for the key
// under its name without them, so dropping them here would leave that trimming untested.
const std::string key = "\\Software\\Imbriq S.A.\\Imbriq ERP\\";

// The name becomes part of the generated test's name, so it must be unique within the list and
// made of letters, digits or underscores.
struct RoundTripCase {
    const char* name;
    std::string value;
};

class RegistryRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// readString returns an optional, so the Empty case passes only when a present but empty string
// comes back; std::nullopt would not equal "".
TEST_P(RegistryRoundTrip, GivesBackExactlyWhatWasStored)
{
    for (const Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
        registry::writeString(hive, key, "Value", GetParam().value);
        EXPECT_EQ(registry::readString(hive, key, "Value"), GetParam().value);
    }
}

// Long is 20003 characters, so a read through a small fixed buffer would lose the closing "end".
// LookLikeSyntax mixes a separator, a literal backslash followed by n, a section header, a real
// line break, a comment sign, a tab and a final backslash; a text store that did not escape them
// would split or alter the value.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryRoundTrip,
    testing::Values(RoundTripCase{"Plain", "ERPPROD"}, RoundTripCase{"Empty", ""},
                    RoundTripCase{"Long", std::string(20000, 'x') + "end"},
                    RoundTripCase{"NonAscii", "Ñandú São Paulo €"},
                    RoundTripCase{"BlanksKept", "  padded  "},
                    RoundTripCase{"LookLikeSyntax", "a=b\\n[section]\r\n;x\tz\\"}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST(Registry, MissingValueAndMissingKeyGiveNothingAndTheReadCreatesTheKey)
{
    const std::string freshKey = "Software\\Imbriq S.A.\\Fresh";
    // This must come before the first read, because readString itself brings the key into being,
    // as the check after it shows.
    EXPECT_FALSE(registry::keyExists(Hive::CurrentUser, freshKey));
    EXPECT_EQ(registry::readString(Hive::CurrentUser, freshKey, "BaseDados"), std::nullopt);
    EXPECT_TRUE(registry::keyExists(Hive::CurrentUser, freshKey));

    // The key now holds a value, so the next read covers a missing name in a filled key, not just
    // an empty key.
    registry::writeString(Hive::CurrentUser, freshKey, "Other", "1");
    EXPECT_EQ(registry::readString(Hive::CurrentUser, freshKey, "BaseDados"), std::nullopt);
}

TEST(Registry, ValuesOfOneKeyKeepEachOtherAndHivesAreSeparate)
{
    registry::writeString(Hive::CurrentUser, key, "BaseDados", "ERP");
    registry::writeString(Hive::CurrentUser, key, "DatabaseConection", "PROD");
    // Writing a name again replaces its value and must leave its neighbour DatabaseConection
    // alone.
    registry::writeString(Hive::CurrentUser, key, "BaseDados", "ERP2");
    registry::writeString(Hive::LocalMachine, key, "WindowsUser", "maria");

    EXPECT_EQ(registry::readString(Hive::CurrentUser, key, "BaseDados"), "ERP2");
    EXPECT_EQ(registry::readString(Hive::CurrentUser, key, "DatabaseConection"), "PROD");
    // The name exists under LocalMachine at this point, so std::nullopt shows that a read does not
    // fall through from one hive to the other.
    EXPECT_EQ(registry::readString(Hive::CurrentUser, key, "WindowsUser"), std::nullopt);
    EXPECT_EQ(registry::readString(Hive::LocalMachine, key, "WindowsUser"), "maria");
}

// Six threads store 15 values each, 90 distinct names in one key. If a write loads the key's
// values, changes one and stores them again without a lock, two overlapping writers can drop each
// other's names, and the reads at the end would find gaps.
TEST(Registry, ConcurrentWritersLoseNoValue)
{
    constexpr int writers = 6;
    constexpr int valuesEach = 15;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        // The thread number is captured by value because the loop goes on changing w while the
        // threads run.
        threads.emplace_back([w] {
            for (int v = 0; v < valuesEach; ++v) {
                // Since v stays below 100, no two writers store the same number: writer 2 with v =
                // 7 stores "207" under W2V7, so a mixed-up value is noticed as well as a lost one.
                registry::writeString(Hive::CurrentUser, key,
                                      "W" + std::to_string(w) + "V" + std::to_string(v),
                                      std::to_string(w * 100 + v));
            }
        });
    }
    // Joining first means the reads below see finished writes and cannot overlap with one.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int w = 0; w < writers; ++w) {
        for (int v = 0; v < valuesEach; ++v) {
            EXPECT_EQ(registry::readString(Hive::CurrentUser, key,
                                           "W" + std::to_string(w) + "V" + std::to_string(v)),
                      std::to_string(w * 100 + v));
        }
    }
}

#ifdef _WIN32
// The data is stored character for character, with no terminator added, so a case that wants a NUL
// in the registry has to include it in the string.
struct StoredTypeCase {
    const char* name;
    DWORD type;
    std::wstring data;
    // Nothing: the read raises RegistryError.
    std::optional<std::string> read;
};

class RegistryStoredType : public testing::TestWithParam<StoredTypeCase> {};

// Values written by other programs, with whatever type they chose.
TEST_P(RegistryStoredType, ReadsStringsAsStoredAndRefusesOtherTypes)
{
    // The value is planted with Win32 calls instead of writeString, which has no parameter for the
    // type. The path must name the same key that readString reaches through the constant with
    // outer backslashes.
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Imbriq S.A.\\Imbriq ERP", 0, nullptr,
                              0, KEY_WRITE, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    const std::wstring& data = GetParam().data;
    // The size is in bytes and covers just the characters in data: "ERP" with its NUL is 4
    // characters or 8 bytes, without it 6 bytes.
    EXPECT_EQ(RegSetValueExW(handle, L"Value", 0, GetParam().type,
                             reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(handle);

    // This asks whether the optional holds a value, not whether the text is empty, so NoDataAtAll
    // expects an empty string and no exception.
    if (GetParam().read) {
        EXPECT_EQ(registry::readString(Hive::CurrentUser, key, "Value"), GetParam().read);
    } else {
        EXPECT_THROW(registry::readString(Hive::CurrentUser, key, "Value"),
                     registry::RegistryError);
    }
}

// The explicit lengths keep embedded NULs, at which the plain literal constructor would stop. The
// expandable case is 8 characters of text plus 2 NULs, and neither NUL may show up in the result.
// Number uses two wchar_t because they make up the 4 bytes of a REG_DWORD.
INSTANTIATE_TEST_SUITE_P(
    Types, RegistryStoredType,
    testing::Values(StoredTypeCase{"String", REG_SZ, std::wstring(L"ERP\0", 4), "ERP"},
                    StoredTypeCase{"StringWithoutItsNul", REG_SZ, L"ERP", "ERP"},
                    StoredTypeCase{"NoDataAtAll", REG_SZ, L"", ""},
                    StoredTypeCase{"ExpandableNotExpanded", REG_EXPAND_SZ,
                                   std::wstring(L"%TEMP%\\x\0", 10), "%TEMP%\\x"},
                    StoredTypeCase{"Number", REG_DWORD, std::wstring(2, L'\x2a'), std::nullopt},
                    StoredTypeCase{"Bytes", REG_BINARY, L"ERP", std::nullopt},
                    StoredTypeCase{"StringList", REG_MULTI_SZ, std::wstring(L"a\0b\0\0", 5),
                                   std::nullopt}),
    [](const testing::TestParamInfo<StoredTypeCase>& info) { return info.param.name; });

TEST(Registry, WritesAPlainStringUnderTheKeyNamedWithoutOuterBackslashes)
{
    registry::writeString(Hive::CurrentUser, key, "BaseDados", "ERP");
    HKEY handle = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Imbriq S.A.\\Imbriq ERP", 0, KEY_READ,
                            &handle),
              ERROR_SUCCESS);
    // RegQueryValueExW takes the buffer size in bytes and overwrites it with the size of the
    // stored data. For "ERP" and its NUL that is 8 bytes, or 4 characters, so the last check also
    // proves that the terminator was stored.
    DWORD type = REG_NONE;
    wchar_t data[8] = {};
    DWORD size = sizeof data;
    EXPECT_EQ(RegQueryValueExW(handle, L"BaseDados", nullptr, &type, reinterpret_cast<BYTE*>(data),
                               &size),
              ERROR_SUCCESS);
    RegCloseKey(handle);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(data, size / sizeof(wchar_t)), std::wstring(L"ERP\0", 4));
}

// The value as a program of the given width reads it; nothing when it has none.
std::optional<std::wstring> machineValueInView(const std::wstring& keyPath, REGSAM view)
{
    HKEY handle = nullptr;
    // The view flag joins the access rights and selects the 64-bit or the 32-bit side of the
    // registry, whatever the width of this test program.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | view, &handle) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    wchar_t data[64] = {};
    // One character is held back from the size. With the buffer zeroed, the text stays terminated
    // even if the value was stored without a NUL, and the conversion to a string below relies on
    // that.
    DWORD size = sizeof data - sizeof(wchar_t);
    const LSTATUS status = RegQueryValueExW(handle, L"WindowsUser", nullptr, nullptr,
                                            reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS ? std::optional<std::wstring>(data) : std::nullopt;
}

// For as long as it lives, the machine's store is the real one, not the test's key.
class RealMachineStore final {
public:
    RealMachineStore()
        : fStandIn(registry::replaceMachineStore(nullptr))
    {}
    // Restoring in the destructor covers an early return or exception too; otherwise later tests
    // would write to the real machine store.
    ~RealMachineStore() { registry::replaceMachineStore(fStandIn); }
    RealMachineStore(const RealMachineStore&) = delete;
    RealMachineStore& operator=(const RealMachineStore&) = delete;

private:
    void* fStandIn = nullptr;
};

// The views exist only in the real machine store, not in the test's stand-in key: this test
// writes there, under a key of its own, and removes the key from both views.
TEST(Registry, MachineValuesReachProgramsOfBothWidths)
{
    // The process id keeps two test runs on one machine from sharing, or deleting, each other's
    // key.
    const std::wstring keyPath =
        L"Software\\Voltari tests\\views-" + std::to_wstring(GetCurrentProcessId());
    // This has to exist before the first write and stay alive until the key is deleted, or the
    // calls in between would go to different stores.
    const RealMachineStore realStore;
    registry::writeString(Hive::LocalMachine, "\\" + platform::narrow(keyPath) + "\\",
                          "WindowsUser", "martín");
    // The three results are copied out before they are checked, because the loop below removes the
    // keys they come from.
    const std::optional<std::wstring> of64Bit = machineValueInView(keyPath, KEY_WOW64_64KEY);
    const std::optional<std::wstring> of32Bit = machineValueInView(keyPath, KEY_WOW64_32KEY);
    const std::optional<std::string> ownView =
        registry::readString(Hive::LocalMachine, platform::narrow(keyPath), "WindowsUser");
    // RegDeleteKeyExW works on the view it is given, so the key is removed once for each.
    for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), view, 0);
    }
    EXPECT_EQ(of64Bit, L"martín");
    EXPECT_EQ(of32Bit, L"martín");
    EXPECT_EQ(ownView, "martín");
}
#else
// Root may write anywhere, so the unwritable machine store is a folder below a plain file.
TEST(Registry, AMachineStoreThatCannotBeWrittenIsSkippedSilently)
{
    const std::filesystem::path blocker = makeTestFolder("registry") / "not-a-folder";
    // The temporary stream closes at the end of the statement, which leaves a regular file where a
    // folder would be needed.
    std::ofstream(blocker) << "x";
    ::setenv("XDG_CONFIG_DIRS", (blocker / "xdg").c_str(), 1);

    // The write reports nothing, so the two checks after it have to show that nothing was stored.
    // A read normally creates its key; here even that must come to nothing without an error.
    EXPECT_NO_THROW(registry::writeString(Hive::LocalMachine, key, "WindowsUser", "maria"));
    EXPECT_EQ(registry::readString(Hive::LocalMachine, key, "WindowsUser"), std::nullopt);
    EXPECT_FALSE(registry::keyExists(Hive::LocalMachine, key));
}

// Desktop sessions put folders of their own before /etc/xdg, where the package writes.
TEST(Registry, TheMachineStoreIsReadFromTheFirstConfigFolderThatHoldsIt)
{
    const std::filesystem::path folder = makeTestFolder("config-dirs");
    const std::filesystem::path session = folder / "session";
    const std::filesystem::path system = folder / "system";
    const std::filesystem::path other = folder / "other";
    for (const std::filesystem::path& dirs : {system, other}) {
        std::filesystem::create_directories(dirs / "Imbriq S.A.");
        std::ofstream(dirs / "Imbriq S.A." / "Imbriq ERP.ini")
            << "[Imbriq ERP]\nAgenteActualizacion=" << dirs.filename().string() << "\n";
    }
    ::setenv("XDG_CONFIG_DIRS",
             (session.string() + ":relative:" + system.string() + ":" + other.string()).c_str(), 1);

    EXPECT_TRUE(registry::keyExists(Hive::LocalMachine, key));
    EXPECT_EQ(registry::readString(Hive::LocalMachine, key, "AgenteActualizacion"), "system");
    EXPECT_FALSE(std::filesystem::exists(session / "Imbriq S.A." / "Imbriq ERP.ini"))
        << "a read made the key in a folder that did not hold it";
}

// The key path maps to the file system like this: Software is dropped, the middle part becomes a
// folder, and the last part becomes both the file name and the section. The whole file is
// compared, so a leftover value in the same key would fail the test.
TEST(Registry, UserStoreIsAnIniFileUnderTheConfigFolder)
{
    registry::writeString(Hive::CurrentUser, key, "BaseDados", "ERP");
    std::ifstream in(std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Imbriq S.A." /
                     "Imbriq ERP.ini");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, "[Imbriq ERP]\nBaseDados=ERP\n");
}

// Every write replaces the file (and waits for the disk), except one that would change nothing.
TEST(Registry, AValueAlreadyStoredIsNotWrittenAgain)
{
    const std::filesystem::path file =
        std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Imbriq S.A." / "Imbriq ERP.ini";
    // The inode number tells a replaced file from an untouched one, even when the contents are
    // equal. EXPECT_EQ is used because the ASSERT macros cannot appear in a function that returns
    // a value.
    const auto fileId = [&file] {
        struct stat info {};
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        return info.st_ino;
    };
    registry::writeString(Hive::CurrentUser, key, "BaseDados", "ERP");
    registry::writeString(Hive::CurrentUser, key, "DatabaseConection", "STANDIN");
    const ino_t written = fileId();

    // This repeats the first value, not the latest write, so the comparison must be with what is
    // stored under that name.
    registry::writeString(Hive::CurrentUser, key, "BaseDados", "ERP");
    EXPECT_EQ(fileId(), written);

    // A real change gives the file a new inode, and the replacement must still carry the other
    // value.
    registry::writeString(Hive::CurrentUser, key, "BaseDados", "ERP01");
    EXPECT_NE(fileId(), written);
    EXPECT_EQ(registry::readString(Hive::CurrentUser, key, "BaseDados"), "ERP01");
    EXPECT_EQ(registry::readString(Hive::CurrentUser, key, "DatabaseConection"), "STANDIN");
}
#endif

TEST(IniText, ReadsWhatPeopleWriteByHand)
{
    // Comments, the section line, the blank line and the line without "=" yield no entry, and the
    // carriage returns are not kept. A name ends at the first unescaped "=": "A\=B=c=d" gives the
    // name "A=B" and the value "c=d".
    const platform::IniEntries entries = platform::parseIni(
        "; comment\r\n[Imbriq ERP]\r\nBaseDados=ERP\r\n\r\nno separator\n#x=1\nEmpty=\nA\\=B=c=d");
    const platform::IniEntries expected = {{"BaseDados", "ERP"}, {"Empty", ""}, {"A=B", "c=d"}};
    EXPECT_EQ(entries, expected);
}

TEST(IniText, GivesBackEveryNameAndValueAsWritten)
{
    // Unescaped, a name starting with "#", ";" or "[" would be read back as a comment or a
    // section, and one containing "=" would be cut short. The value "\\n" is a backslash and the
    // letter n, which must not return as a line break.
    const platform::IniEntries written = {{"#Comment", "1"},       {";Comment", "2"},
                                          {"[Section]", "3"},      {"Mid#dle;[", "4"},
                                          {"A=B", "c=d"},          {"Back\\slash", "\\n"},
                                          {"Line\nBreak", "x\ty"}, {"Plain", "  blanks  "}};
    EXPECT_EQ(platform::parseIni(platform::formatIni("Imbriq ERP", written)), written);
}

} // namespace
