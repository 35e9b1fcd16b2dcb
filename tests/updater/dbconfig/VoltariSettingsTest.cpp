#include "records/VoltariSettings.h"

#include "platform/Registry.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

struct OracleSettingCase {
    const char* name;
    QString (*read)();
    const char* variable;
    const char* valueName;
    // Nothing is set where these are null.
    const char* stored;
    const char* environment;
    QString expected;
};

class OracleSetting : public testing::TestWithParam<OracleSettingCase> {};

TEST_P(OracleSetting, ComesFromTheEnvironmentElseTheStoreElseTheDefault)
{
    const OracleSettingCase& row = GetParam();
    if (row.stored != nullptr) {
        platform::registry::writeString(platform::registry::Hive::CurrentUser,
                                        registryKeyPath.toStdString(), row.valueName, row.stored);
    }
    if (row.environment != nullptr) {
        qputenv(row.variable, row.environment);
    } else {
        qunsetenv(row.variable);
    }
    EXPECT_EQ(row.read(), row.expected);
}

// Windows speaks to Oracle through Qt's Oracle driver; Debian's Qt has none, so the PostgreSQL
// stand-in is the default elsewhere.
#ifdef _WIN32
const QString defaultDriver = QStringLiteral("QOCI");
#else
const QString defaultDriver = QStringLiteral("QPSQL");
#endif

INSTANTIATE_TEST_SUITE_P(
    Cases, OracleSetting,
    testing::Values(
        OracleSettingCase{"DriverDefault", TVoltariSettings::oracleDriver, "VOLTARI_ORACLE_DRIVER",
                          "OracleDriver", nullptr, nullptr, defaultDriver},
        OracleSettingCase{"DriverStored", TVoltariSettings::oracleDriver, "VOLTARI_ORACLE_DRIVER",
                          "OracleDriver", "QOCI", nullptr, QStringLiteral("QOCI")},
        OracleSettingCase{"DriverFromTheEnvironment", TVoltariSettings::oracleDriver,
                          "VOLTARI_ORACLE_DRIVER", "OracleDriver", "QOCI", "QODBC",
                          QStringLiteral("QODBC")},
        OracleSettingCase{"UserDefault", TVoltariSettings::oracleUser, "VOLTARI_ORACLE_USER",
                          "OracleUser", nullptr, nullptr, QStringLiteral("BREVANT")},
        OracleSettingCase{"UserStored", TVoltariSettings::oracleUser, "VOLTARI_ORACLE_USER",
                          "OracleUser", "ERPADMIN", nullptr, QStringLiteral("ERPADMIN")},
        OracleSettingCase{"UserFromTheEnvironment", TVoltariSettings::oracleUser,
                          "VOLTARI_ORACLE_USER", "OracleUser", "ERPADMIN", "TESTER",
                          QStringLiteral("TESTER")},
        OracleSettingCase{"PasswordDefault", TVoltariSettings::oraclePassword,
                          "VOLTARI_ORACLE_PASSWORD", "OraclePassword", nullptr, nullptr,
                          QStringLiteral("KESTRUM")},
        // This system's store keeps values in clear, so a password there is not taken.
        OracleSettingCase{"PasswordInClearIsNotTaken", TVoltariSettings::oraclePassword,
                          "VOLTARI_ORACLE_PASSWORD", "OraclePassword", "in-clear", nullptr,
                          QStringLiteral("KESTRUM")},
        OracleSettingCase{"PasswordFromTheEnvironment", TVoltariSettings::oraclePassword,
                          "VOLTARI_ORACLE_PASSWORD", "OraclePassword", "in-clear", "s3cret",
                          QStringLiteral("s3cret")}),
    [](const testing::TestParamInfo<OracleSettingCase>& info) { return info.param.name; });

TEST(ServiceSetting, TheBuiltInServiceIsOnTheDefaultPort)
{
    qunsetenv("VOLTARI_SERVICE_URL");
    const QUrl builtIn(TVoltariSettings::serviceAppUrl());
    EXPECT_EQ(builtIn.scheme(), QStringLiteral("http"));
    EXPECT_FALSE(builtIn.host().isEmpty());
    EXPECT_EQ(builtIn.port(), 8180);
    EXPECT_EQ(TVoltariSettings::defaultServicePort, 8180);
    EXPECT_EQ(builtIn.path(), QStringLiteral("/platform-api/rest/"));
}

TEST(ProductPageSetting, ComesFromTheEnvironmentElseTheStoreElseAPageOfOurs)
{
    qunsetenv("VOLTARI_PRODUCT_PAGE_URL");
    const QUrl builtIn(TVoltariSettings::productPageUrl());
    EXPECT_EQ(builtIn.scheme(), QStringLiteral("http"));
    EXPECT_FALSE(builtIn.host().isEmpty());
    EXPECT_EQ(builtIn.port(), -1);
    EXPECT_EQ(builtIn.path(), QStringLiteral("/nuvelix/"));

    platform::registry::writeString(platform::registry::Hive::CurrentUser,
                                    registryKeyPath.toStdString(), "ProductPageUrl",
                                    "http://127.0.0.1:9/stored/");
    EXPECT_EQ(TVoltariSettings::productPageUrl(), QStringLiteral("http://127.0.0.1:9/stored/"));
    qputenv("VOLTARI_PRODUCT_PAGE_URL", "https://127.0.0.1:9/environment/");
    EXPECT_EQ(TVoltariSettings::productPageUrl(),
              QStringLiteral("https://127.0.0.1:9/environment/"));
}

struct VersionsToKeepCase {
    const char* name;
    // Nothing is set where these are null.
    const char* stored;
    const char* environment;
    int expected;
};

class VersionsToKeep : public testing::TestWithParam<VersionsToKeepCase> {};

TEST_P(VersionsToKeep, ComesFromTheEnvironmentElseTheStoreAndIsAtLeastOne)
{
    const VersionsToKeepCase& row = GetParam();
    if (row.stored != nullptr) {
        platform::registry::writeString(platform::registry::Hive::CurrentUser,
                                        registryKeyPath.toStdString(), "VersionesAConservar",
                                        row.stored);
    }
    if (row.environment != nullptr) {
        qputenv("VOLTARI_VERSIONS_TO_KEEP", row.environment);
    } else {
        qunsetenv("VOLTARI_VERSIONS_TO_KEEP");
    }
    EXPECT_EQ(TVoltariSettings::versionsToKeep(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionsToKeep,
    testing::Values(VersionsToKeepCase{"Default", nullptr, nullptr, 2},
                    VersionsToKeepCase{"Stored", "5", nullptr, 5},
                    VersionsToKeepCase{"OneKeepsOnlyTheCurrent", "1", nullptr, 1},
                    VersionsToKeepCase{"FromTheEnvironment", "5", " 3 ", 3},
                    VersionsToKeepCase{"ZeroIsTheDefault", nullptr, "0", 2},
                    VersionsToKeepCase{"NegativeIsTheDefault", "-4", nullptr, 2},
                    VersionsToKeepCase{"NoNumberIsTheDefault", "tres", nullptr, 2},
                    VersionsToKeepCase{"AnUnreadableOverrideIsTheDefault", "5", "x", 2}),
    [](const testing::TestParamInfo<VersionsToKeepCase>& info) { return info.param.name; });

struct RecipeKeyCase {
    const char* name;
    // Written as they are ("" holds no key); the environment is unset where null.
    const char* machine;
    const char* user;
    const char* environment;
    QString expected;
};

class RecipeKeySetting : public testing::TestWithParam<RecipeKeyCase> {};

TEST_P(RecipeKeySetting, TheMachinesKeyCannotBeRemovedOrReplacedByTheUser)
{
    const RecipeKeyCase& row = GetParam();
    using platform::registry::Hive;
    platform::registry::writeString(Hive::LocalMachine, registryKeyPath.toStdString(),
                                    "RecipePublicKey", row.machine);
    platform::registry::writeString(Hive::CurrentUser, registryKeyPath.toStdString(),
                                    "RecipePublicKey", row.user);
    if (row.environment != nullptr) {
        qputenv("VOLTARI_RECIPE_PUBLIC_KEY", row.environment);
    } else {
        qunsetenv("VOLTARI_RECIPE_PUBLIC_KEY");
    }
    EXPECT_EQ(TVoltariSettings::recipePublicKey(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecipeKeySetting,
    testing::Values(RecipeKeyCase{"MachineKeyOverUserAndEnvironment",
                                  "machine=", "user=", "environment=", QStringLiteral("machine=")},
                    RecipeKeyCase{"UserBlanksDoNotRemoveTheMachineKey", "machine=", " ", nullptr,
                                  QStringLiteral("machine=")},
                    RecipeKeyCase{"EnvironmentBlanksDoNotRemoveTheMachineKey", "machine=", "", " ",
                                  QStringLiteral("machine=")},
                    RecipeKeyCase{"MachineBlanksStayABadKey", "  ",
                                  "user=", "environment=", QStringLiteral("  ")},
                    RecipeKeyCase{"WithoutMachineKeyTheEnvironment", "",
                                  "user=", "environment=", QStringLiteral("environment=")},
                    RecipeKeyCase{"WithoutMachineKeyTheUsersBlanks", "", " ", nullptr,
                                  QStringLiteral(" ")}),
    [](const testing::TestParamInfo<RecipeKeyCase>& info) { return info.param.name; });

} // namespace
