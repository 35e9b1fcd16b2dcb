/*
 * Checks how TDTPRegistry maps its settings to string values below registryKeyPath, and in which
 * store each one lands. The tests write or read through TDTPRegistry and compare with what
 * `stored` finds underneath, so that trimming on reading cannot hide what was really written. User
 * settings go to the current user's hive and WindowsUser to the machine's. The tests count on
 * starting with an empty store.
 */
#include "records/DTPRegistry.h"

#include "TestSandbox.h"
#include "platform/Registry.h"
#include "records/VoltariSettings.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace registry = platform::registry;
using registry::Hive;

// Reads the raw value without TDTPRegistry's trimming. A missing value comes back as nullopt,
// which keeps it apart from an empty string.
std::optional<std::string> stored(Hive hive, const char* valueName)
{
    return registry::readString(hive, registryKeyPath.toStdString(), valueName);
}

// The key is checked before the first getter runs, because reading already creates it. Any getter
// call placed earlier would defeat the check.
TEST(DTPRegistry, NothingStoredReadsEmptyAndLeavesTheKeyBehind)
{
    ASSERT_FALSE(registry::keyExists(Hive::CurrentUser, registryKeyPath.toStdString()));

    EXPECT_EQ(TDTPRegistry::getBaseDados(), QString());
    EXPECT_TRUE(registry::keyExists(Hive::CurrentUser, registryKeyPath.toStdString()));
    EXPECT_EQ(TDTPRegistry::getDatabaseConection(), QString());
    EXPECT_EQ(TDTPRegistry::getTnsNamesFilePath(), QString());
}

// An empty string that was stored is a value of its own and is returned as such; the fallback
// applies when nothing is stored under the name.
TEST(DTPRegistry, TheDefaultStandsOnlyForAMissingValue)
{
    EXPECT_EQ(TDTPRegistry::getUserValue(QStringLiteral("Other"), QStringLiteral("fallback")),
              QStringLiteral("fallback"));
    TDTPRegistry::setUserValue(QStringLiteral("Other"), QString());
    EXPECT_EQ(TDTPRegistry::getUserValue(QStringLiteral("Other"), QStringLiteral("fallback")),
              QString());
}

// One setter and getter pair with the text given to the setter, which must reach the store
// unchanged, and the text the getter is to return.
struct TypedValueCase {
    const char* name;
    void (*write)(const QString&);
    QString (*read)();
    const char* valueName;
    QString written;
    QString readBack;
};

class TypedValue : public testing::TestWithParam<TypedValueCase> {};

// Trimming belongs to the getter. For "  ERP01  " the store keeps all the blanks while the getter
// returns "ERP01".
TEST_P(TypedValue, IsStoredAsGivenAndReadWithoutOuterBlanksAndControls)
{
    const TypedValueCase& row = GetParam();
    row.write(row.written);
    EXPECT_EQ(row.read(), row.readBack);
    EXPECT_EQ(stored(Hive::CurrentUser, row.valueName), row.written.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedValue,
    testing::Values(
        TypedValueCase{"BaseDadosWithBlanks", TDTPRegistry::setBaseDados,
                       TDTPRegistry::getBaseDados, "BaseDados", QStringLiteral("  ERP01  "),
                       QStringLiteral("ERP01")},
        TypedValueCase{"DatabaseConectionWithControls", TDTPRegistry::setDatabaseConection,
                       TDTPRegistry::getDatabaseConection, "DatabaseConection",
                       QStringLiteral("\t\u0001PROD\r\n"), QStringLiteral("PROD")},
        // Only code points up to U+0020 go: a no-break space stays, blanks inside stay.
        TypedValueCase{"TnsPathKeepsInnerBlanksAndNoBreakSpace", TDTPRegistry::setTnsNamesFilePath,
                       TDTPRegistry::getTnsNamesFilePath, "TnsNamesFilePath",
                       QStringLiteral(" /home/ana/Oracle Net/TNSNAMES.ORA\u00a0 "),
                       QStringLiteral("/home/ana/Oracle Net/TNSNAMES.ORA\u00a0")},
        TypedValueCase{"OnlyBlanks", TDTPRegistry::setBaseDados, TDTPRegistry::getBaseDados,
                       "BaseDados", QStringLiteral(" \t "), QString()}),
    [](const testing::TestParamInfo<TypedValueCase>& info) { return info.param.name; });

// The flag is stored as one of two words, not as a number, so anything else that reads this value
// has to compare text.
TEST(DTPRegistry, UtilizarUrlDoTnsIsSiOrNo)
{
    TDTPRegistry::setUtilizarUrlDoTNS(true);
    EXPECT_EQ(stored(Hive::CurrentUser, "UtilizarUrlDoTNS"), "SI");
    TDTPRegistry::setUtilizarUrlDoTNS(false);
    EXPECT_EQ(stored(Hive::CurrentUser, "UtilizarUrlDoTNS"), "NO");
}

TEST(DTPRegistry, WindowsUserGoesToTheMachineStore)
{
    TDTPRegistry::setWindowsUser(QStringLiteral("maría"));
    EXPECT_EQ(stored(Hive::LocalMachine, "WindowsUser"), "maría");
    // Makes sure that the name is not written to the user's store as well.
    EXPECT_EQ(stored(Hive::CurrentUser, "WindowsUser"), std::nullopt);
}

#ifndef _WIN32
// Root may write anywhere, so the unwritable machine store is a folder below a plain file.
TEST(DTPRegistry, AMachineStoreThatCannotBeWrittenIsSkippedSilently)
{
    const std::filesystem::path blocker = makeTestFolder("registry") / "not-a-folder";
    // The temporary stream is closed at the end of this statement, so the plain file exists before
    // a path below it goes into the environment.
    std::ofstream(blocker) << "x";
    ::setenv("XDG_CONFIG_DIRS", (blocker / "xdg").c_str(), 1);

    EXPECT_NO_THROW(TDTPRegistry::setWindowsUser(QStringLiteral("maria")));
    // Shows that the write was really blocked; without it, a write that went through would pass
    // the test too.
    EXPECT_FALSE(registry::keyExists(Hive::LocalMachine, registryKeyPath.toStdString()));
}
#endif

} // namespace
