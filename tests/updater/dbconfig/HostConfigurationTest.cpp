/*
 * Checks how the host and port of the Voltari server are chosen, validated and stored for a pair
 * of database and schema. The first tests call pure functions: the fields shown for a
 * configuration type, the type names and the port parser. The HostStore tests go through a local
 * store in a test folder, saving a record and loading it again from a bare pair, so the values
 * compared come from the store. The environment variables set in SetUp have to be in place before
 * the first load or save.
 */
#include "dbconfig/HostConfiguration.h"

#include "TestSandbox.h"
#include "records/VoltariSettings.h"

#include <QDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using Type = TTipoConfiguracao;

// One row of the table below: the record's ip and porta together with the TNS host go in, and the
// two field texts and the editable flag are expected out.
struct FieldsCase {
    const char* name;
    Type type;
    const char* ip;
    qint32 porta;
    const char* tnsIp;
    const char* host;
    const char* port;
    bool editable;
};

class FieldsForType : public testing::TestWithParam<FieldsCase> {};

TEST_P(FieldsForType, ShowsTheTypesHostAndPort)
{
    const FieldsCase& c = GetParam();
    TSQLOracleConnection record;
    record.ip = QString::fromUtf8(c.ip);
    record.porta = c.porta;
    // A copy taken before the call, to prove that working out the fields leaves the record's own
    // address and port as they were.
    const TSQLOracleConnection before = record;
    const THostConfiguration::Fields fields =
        THostConfiguration::fieldsForType(c.type, record, QString::fromUtf8(c.tnsIp));
    EXPECT_EQ(fields.host, QString::fromUtf8(c.host));
    EXPECT_EQ(fields.port, QString::fromUtf8(c.port));
    EXPECT_EQ(fields.editable, c.editable);
    EXPECT_EQ(record.ip, before.ip);
    EXPECT_EQ(record.porta, before.porta);
}

// The default type blanks both fields whatever the record holds. The TNS type shows the TNS host
// with port 8180 and ignores the record's 9090. The manual type shows the record's address
// unchanged, spaces included, and replaces a port of 0 or -5 by 8180. Only the manual type may be
// edited.
INSTANTIATE_TEST_SUITE_P(
    Types, FieldsForType,
    testing::Values(FieldsCase{"DefaultClearsBoth", Type::tpAutomatica, "10.0.0.1", 9090,
                               "10.0.0.2", "", "", false},
                    FieldsCase{"TnsAlwaysPort8180", Type::tpTNS, "10.0.0.1", 9090, "10.0.0.2",
                               "10.0.0.2", "8180", false},
                    FieldsCase{"TnsWithoutTnsHost", Type::tpTNS, "10.0.0.1", 0, "", "", "8180",
                               false},
                    FieldsCase{"ManualKeepsItsPort", Type::tpManual, " 10.0.0.1 ", 9090, "10.0.0.2",
                               " 10.0.0.1 ", "9090", true},
                    FieldsCase{"ManualWithoutPortOffers8180", Type::tpManual, "10.0.0.1", 0, "",
                               "10.0.0.1", "8180", true},
                    FieldsCase{"ManualNegativePortOffers8180", Type::tpManual, "10.0.0.1", -5, "",
                               "10.0.0.1", "8180", true}),
    [](const testing::TestParamInfo<FieldsCase>& info) { return std::string(info.param.name); });

// The texts are part of what the user sees, so a change of wording has to be made here too.
TEST(HostConfiguration, TypeNamesAreTheDialogsTexts)
{
    EXPECT_EQ(THostConfiguration::typeName(Type::tpAutomatica), QStringLiteral("POR DEFECTO"));
    EXPECT_EQ(THostConfiguration::typeName(Type::tpTNS), QStringLiteral("MISMO IP DEL TNS"));
    EXPECT_EQ(THostConfiguration::typeName(Type::tpManual),
              QStringLiteral("CONFIGURAR IP MANUALMENTE"));
}

TEST(HostConfiguration, PortsAreWholeNumbersOnly)
{
    // Only the number format is checked, not the range of real ports: 0 and -1 pass, and so does a
    // leading space.
    for (const char* good : {"8180", "0", "-1", " 9090"}) {
        EXPECT_TRUE(THostConfiguration::isValidPort(QString::fromLatin1(good))) << good;
    }
    // The last value has only digits but is far above 2147483647, the largest 32-bit number, so it
    // is refused like text that is no number. For each of these, portFromText must throw where
    // isValidPort says false.
    for (const char* bad : {"", "  ", "80a", "1.5", "99999999999"}) {
        EXPECT_FALSE(THostConfiguration::isValidPort(QString::fromLatin1(bad))) << bad;
        EXPECT_THROW(THostConfiguration::portFromText(QString::fromLatin1(bad)),
                     std::invalid_argument)
            << bad;
    }
    EXPECT_EQ(THostConfiguration::portFromText(QStringLiteral("9090")), 9090);
}

// An installation whose local store lives in boot/shared of the sandbox.
class HostStore : public testing::Test {
protected:
    // Points the store and the default server at test values. The folder is created here because
    // VOLTARI_PATH names it as an existing installation.
    void SetUp() override
    {
        const QString root = QString::fromStdString(makeTestFolder("install").string());
        qputenv("VOLTARI_PATH", (root + QStringLiteral("/boot/shared")).toUtf8());
        QDir().mkpath(root + QStringLiteral("/boot/shared"));
        qputenv("VOLTARI_DEFAULT_SERVER", "http://127.0.0.1");
    }

    // Fills only the two key fields, as a caller does before load(). Address, port and type then
    // have to come from the store or from the defaults.
    static TSQLOracleConnection pair(const char* database, const char* schema)
    {
        TSQLOracleConnection record;
        record.logonDatabase = QString::fromLatin1(database);
        record.schema = QString::fromLatin1(schema);
        return record;
    }
};

TEST_F(HostStore, ANewPairIsManualOnTheDefaultServer)
{
    const TSQLOracleConnection loaded =
        THostConfiguration::load(pair("PROD", "ERP1"), QStringLiteral("10.0.0.2"));
    // An ID of 0 marks a pair that has no stored row yet; load() fills in the defaults without
    // saving them.
    EXPECT_EQ(loaded.ID, 0);
    EXPECT_EQ(loaded.logonDatabase, QStringLiteral("PROD"));
    EXPECT_EQ(loaded.schema, QStringLiteral("ERP1"));
    // The address comes from VOLTARI_DEFAULT_SERVER and not from the TNS host passed in, because a
    // new pair starts with the manual type.
    EXPECT_EQ(loaded.ip, QStringLiteral("http://127.0.0.1"));
    EXPECT_EQ(loaded.porta, 8180);
    EXPECT_EQ(loaded.TipoConfiguracao, Type::tpManual);
}

TEST_F(HostStore, SavedValuesComeBackForTheSamePairOnly)
{
    TSQLOracleConnection record = THostConfiguration::load(pair("PROD", "ERP1"), QString());
    // save() also updates the record it is given: it receives the ID of its new row and the
    // address without the surrounding spaces.
    THostConfiguration::save(record, Type::tpManual, QStringLiteral("  10.1.1.1 "),
                             QStringLiteral("9090"));
    EXPECT_NE(record.ID, 0);
    EXPECT_EQ(record.ip, QStringLiteral("10.1.1.1"));

    const TSQLOracleConnection again = THostConfiguration::load(pair("PROD", "ERP1"), QString());
    EXPECT_EQ(again.ID, record.ID);
    EXPECT_EQ(again.ip, QStringLiteral("10.1.1.1"));
    EXPECT_EQ(again.porta, 9090);
    EXPECT_EQ(again.TipoConfiguracao, Type::tpManual);
    // Same database but another schema: the row just saved must not match, so both parts belong to
    // the key.
    EXPECT_EQ(THostConfiguration::load(pair("PROD", "ERP2"), QString()).ID, 0);

    // Saving the loaded record again updates its row.
    TSQLOracleConnection changed = again;
    // The loaded record carries the ID of its row, so this save must update that row. The equal ID
    // after the next load shows that no second row took its place.
    THostConfiguration::save(changed, Type::tpManual, QStringLiteral("10.1.1.2"),
                             QStringLiteral("7070"));
    const TSQLOracleConnection last = THostConfiguration::load(pair("PROD", "ERP1"), QString());
    EXPECT_EQ(last.ID, record.ID);
    EXPECT_EQ(last.ip, QStringLiteral("10.1.1.2"));
    EXPECT_EQ(last.porta, 7070);
}

TEST_F(HostStore, TheDefaultTypeStoresTheTypeOnly)
{
    TSQLOracleConnection record = THostConfiguration::load(pair("PROD", "ERP1"), QString());
    THostConfiguration::save(record, Type::tpManual, QStringLiteral("10.1.1.1"),
                             QStringLiteral("9090"));
    THostConfiguration::save(record, Type::tpAutomatica, QString(), QString());
    const TSQLOracleConnection loaded = THostConfiguration::load(pair("PROD", "ERP1"), QString());
    EXPECT_EQ(loaded.TipoConfiguracao, Type::tpAutomatica);
    EXPECT_EQ(loaded.ip, QStringLiteral("10.1.1.1"));
    EXPECT_EQ(loaded.porta, 9090);
}

TEST_F(HostStore, TheTnsTypeLoadsTheTnsHost)
{
    TSQLOracleConnection record = THostConfiguration::load(pair("PROD", "ERP1"), QString());
    // The port given is stored for this type as well: 1600 comes back from load(), while
    // fieldsForType() shows 8180 for the same type.
    THostConfiguration::save(record, Type::tpTNS, QStringLiteral("10.1.1.1"),
                             QStringLiteral("1600"));
    const TSQLOracleConnection loaded =
        THostConfiguration::load(pair("PROD", "ERP1"), QStringLiteral("10.9.9.9"));
    EXPECT_EQ(loaded.ip, QStringLiteral("10.9.9.9"));
    EXPECT_EQ(loaded.porta, 1600);
    // With no TNS host the address is empty; load() does not fall back to the saved one.
    EXPECT_EQ(THostConfiguration::load(pair("PROD", "ERP1"), QString()).ip, QString());
}

TEST_F(HostStore, ABadPortStoresNothing)
{
    TSQLOracleConnection record = THostConfiguration::load(pair("PROD", "ERP1"), QString());
    THostConfiguration::save(record, Type::tpManual, QStringLiteral("10.1.1.1"),
                             QStringLiteral("9090"));
    // The port must be parsed before anything is assigned. Otherwise the record in memory would
    // already be of type tpTNS when the exception leaves save(), and would no longer agree with
    // the stored row.
    EXPECT_THROW(THostConfiguration::save(record, Type::tpTNS, QStringLiteral("10.2.2.2"),
                                          QStringLiteral("90x")),
                 std::invalid_argument);
    EXPECT_EQ(record.TipoConfiguracao, Type::tpManual);
    const TSQLOracleConnection loaded = THostConfiguration::load(pair("PROD", "ERP1"), QString());
    EXPECT_EQ(loaded.TipoConfiguracao, Type::tpManual);
    EXPECT_EQ(loaded.ip, QStringLiteral("10.1.1.1"));
}

} // namespace
