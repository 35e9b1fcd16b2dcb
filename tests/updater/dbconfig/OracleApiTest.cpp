#include "dbconfig/OracleApi.h"

#include "OracleStandin.h"
#include "TestSandbox.h"
#include "dbconfig/OracleClient.h"
#include "dbconfig/OracleSession.h"
#include "shared/MessageBox.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTcpServer>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

// Runs against the PostgreSQL stand-in that ctest starts for this program
// (scripts/oracle-standin, catalogue tests/data/oracle-catalogue.sql).
namespace {

// Versions as the catalogue loads them.
const QString erp01Version = QStringLiteral("1.0.5.169");
const QString erpsoltoVersion = QStringLiteral("9.9.9.9");
const QString erp01NuvelixUrl = QStringLiteral("http://127.0.0.1:8091/nuvelix/");

struct Shown {
    TMessageBox::Icon icon;
    QString text;
};

// A port on 127.0.0.1 that nothing listens on.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

void writeTnsFile(const QString& folder, const QString& name, quint16 port)
{
    QFile file(QDir(folder).filePath(QStringLiteral("TNSNAMES.ORA")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("%1 = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = 127.0.0.1)"
                              "(PORT = %2))(CONNECT_DATA = (SERVICE_NAME = erpstandin)))\n")
                   .arg(name)
                   .arg(port)
                   .toUtf8());
}

class OracleApiTest : public testing::Test {
protected:
    void SetUp() override
    {
        fState = useOracleStandin();
        ASSERT_FALSE(fState[QStringLiteral("VOLTARI_STANDIN_PORT")].isEmpty())
            << "the stand-in is not running: scripts/oracle-standin start "
            << VOLTARI_ORACLE_STANDIN_STATE;
        for (const char* name :
             {"ORACLE_HOME", "NLS_LANG", "NLS_DATE_FORMAT", "NLS_NUMERIC_CHARACTERS"}) {
            qunsetenv(name);
        }
        TOracleClient::setHomeFolder(QString());
        TMessageBox::setPresenter(
            [this](TMessageBox::Icon icon, const QString&, const QString& text) {
                fShown.push_back({icon, text});
            });
    }

    void TearDown() override { TMessageBox::setPresenter(nullptr); }

    // The server process serving the session.
    static qint64 backendOf(const TOracleApi& api)
    {
        QSqlQuery query(api.oracleSession()->database());
        return query.exec(QStringLiteral("select pg_backend_pid()")) && query.next()
                   ? query.value(0).toLongLong()
                   : -1;
    }

    // How many lines the server has logged for that server process: every statement it
    // receives leaves at least one, the statement or, when it does not parse, the error.
    qsizetype logLinesOf(qint64 backend) const
    {
        QFile log(fState.at(QStringLiteral("VOLTARI_STANDIN_LOG")));
        EXPECT_TRUE(log.open(QIODevice::ReadOnly));
        return log.readAll().count(QStringLiteral("\n[%1]").arg(backend).toUtf8());
    }

    // The answer of the database to a statement of the test's own, on a connection of its own.
    QStringList ownQuery(const QString& statement) const
    {
        TOracleSession session;
        EXPECT_EQ(session.logOn(QStringLiteral("STANDIN")), std::nullopt);
        QSqlQuery query(session.database());
        EXPECT_TRUE(query.exec(statement));
        QStringList rows;
        while (query.next()) {
            rows << query.value(0).toString();
        }
        return rows;
    }

    std::map<QString, QString> fState;
    std::vector<Shown> fShown;
};

TEST_F(OracleApiTest, SchemaListHoldsOnlyRegisteredUsersSortedByName)
{
    TOracleApi api;
    EXPECT_TRUE(api.getListSchemas().isEmpty());
    api.logOn(QStringLiteral("STANDIN"));
    ASSERT_TRUE(fShown.empty()) << fShown.front().text.toStdString();

    const QStringList registered =
        ownQuery(QStringLiteral("select cnomedono from brevant.cfgdono"));
    const QStringList users = ownQuery(QStringLiteral("select upper(nspname) from pg_namespace"));
    QStringList expected;
    for (const QString& name : registered) {
        if (users.contains(name)) {
            expected << name;
        }
    }
    std::sort(expected.begin(), expected.end());
    // The catalogue has a registered name that is no user and a user that is not registered.
    ASSERT_TRUE(registered.contains(QStringLiteral("FANTASMA")));
    ASSERT_FALSE(expected.contains(QStringLiteral("FANTASMA")));
    ASSERT_TRUE(users.contains(QStringLiteral("ERPSOLTO")));
    ASSERT_FALSE(expected.contains(QStringLiteral("ERPSOLTO")));

    EXPECT_EQ(api.getListSchemas(), expected);
}

TEST_F(OracleApiTest, TheSidEntryReachesTheSameDatabase)
{
    TOracleApi api;
    api.logOn(QStringLiteral("standin_sid"));
    EXPECT_TRUE(fShown.empty());
    EXPECT_EQ(api.getSOLVANE_CONFIGSCHEMA(QStringLiteral("ERP01")), erp01Version);
}

struct VersionCase {
    const char* name;
    QString schema;
    QString version;
};

class SchemaVersion : public OracleApiTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(SchemaVersion, IsReadFromTheSchemasCfggera)
{
    TOracleApi api;
    api.logOn(QStringLiteral("STANDIN"));
    ASSERT_TRUE(fShown.empty());
    EXPECT_EQ(api.getSOLVANE_CONFIGSCHEMA(GetParam().schema), GetParam().version);
    EXPECT_TRUE(api.oracleSession()->connected());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchemaVersion,
    testing::Values(
        VersionCase{"Read", QStringLiteral("ERP01"), erp01Version},
        VersionCase{"LowerCaseName", QStringLiteral("erp01"), erp01Version},
        VersionCase{"NotRegisteredIsStillRead", QStringLiteral("ERPSOLTO"), erpsoltoVersion},
        VersionCase{"NullVersionIsEmpty", QStringLiteral("ERPNULL"), QString()},
        VersionCase{"WithoutCfggera", QStringLiteral("ERPSEMCFG"), baseConErrores},
        VersionCase{"WithoutRightsOnCfggera", QStringLiteral("ERPNOGRANT"), baseConErrores},
        VersionCase{"NoSuchSchema", QStringLiteral("NOSUCH"), baseConErrores},
        VersionCase{"Empty", QString(), baseConErrores},
        VersionCase{"NameWithQuote", QStringLiteral("O'HARA"), baseConErrores}),
    [](const testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

struct RejectedNameCase {
    const char* name;
    QString schema;
};

class RejectedSchemaName : public OracleApiTest,
                           public testing::WithParamInterface<RejectedNameCase> {};

// Counted in the server's own log, for the session's server process alone; a valid name that
// fails shows that the log sees what the session sends.
TEST_P(RejectedSchemaName, SendsNoStatement)
{
    TOracleApi api;
    api.logOn(QStringLiteral("STANDIN"));
    const qint64 backend = backendOf(api);
    ASSERT_GT(backend, 0);

    const qsizetype before = logLinesOf(backend);
    EXPECT_EQ(api.getSOLVANE_CONFIGSCHEMA(QStringLiteral("NOSUCH")), baseConErrores);
    const qsizetype sent = logLinesOf(backend);
    EXPECT_GT(sent, before);

    EXPECT_EQ(api.getSOLVANE_CONFIGSCHEMA(GetParam().schema), baseConErrores);
    EXPECT_THROW(api.getAppUrlNuvelix(GetParam().schema, QStringLiteral("STANDIN")), EOracleError);
    EXPECT_EQ(logLinesOf(backend), sent);
    // Refused before anything was done: still the same logon.
    EXPECT_EQ(backendOf(api), backend);
    EXPECT_TRUE(fShown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedSchemaName,
    testing::Values(RejectedNameCase{"Empty", QString()},
                    RejectedNameCase{
                        "StatementAppended",
                        QStringLiteral("ERP01.CFGGERA; DELETE FROM BREVANT.CFGDONO; --")},
                    RejectedNameCase{"Quote", QStringLiteral("O'HARA")},
                    RejectedNameCase{"Quoted", QStringLiteral("\"erp01\"")},
                    RejectedNameCase{"Blank", QStringLiteral("ERP 01")},
                    RejectedNameCase{"Dot", QStringLiteral("ERP01.X")},
                    RejectedNameCase{"LeadingDigit", QStringLiteral("1ERP")},
                    RejectedNameCase{"LeadingUnderscore", QStringLiteral("_ERP")},
                    RejectedNameCase{"NonAsciiLetter", QStringLiteral("ERPÑ")},
                    RejectedNameCase{"Comment", QStringLiteral("ERP01--")},
                    RejectedNameCase{"OverLength", QStringLiteral("E") + QString(128, u'R')}),
    [](const testing::TestParamInfo<RejectedNameCase>& info) { return info.param.name; });

TEST(OracleIdentifier, FollowsTheUnquotedIdentifierRules)
{
    EXPECT_TRUE(TOracleApi::isUnquotedIdentifier(QStringLiteral("a")));
    EXPECT_TRUE(TOracleApi::isUnquotedIdentifier(QStringLiteral("Erp_01$X#")));
    EXPECT_TRUE(TOracleApi::isUnquotedIdentifier(QStringLiteral("E") + QString(127, u'9')));
    EXPECT_FALSE(TOracleApi::isUnquotedIdentifier(QStringLiteral("E") + QString(128, u'9')));
    EXPECT_FALSE(TOracleApi::isUnquotedIdentifier(QStringLiteral("$E")));
    EXPECT_FALSE(TOracleApi::isUnquotedIdentifier(QStringLiteral("E-1")));
}

struct ExistsCase {
    const char* name;
    QString schema;
    bool exists;
};

class ConfigTableExists : public OracleApiTest, public testing::WithParamInterface<ExistsCase> {};

TEST_P(ConfigTableExists, IgnoresTheOwnersCaseAndKeepsTheNameALiteral)
{
    TOracleApi api;
    api.logOn(QStringLiteral("STANDIN"));
    EXPECT_EQ(api.solvaneConfigShemaExists(GetParam().schema), GetParam().exists);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigTableExists,
    testing::Values(ExistsCase{"UpperCase", QStringLiteral("ERP01"), true},
                    ExistsCase{"LowerCase", QStringLiteral("erp02"), true},
                    ExistsCase{"WithoutTheTable", QStringLiteral("ERPNULL"), false},
                    ExistsCase{"NoSuchOwner", QStringLiteral("NOSUCH"), false},
                    ExistsCase{"QuoteDoubled", QStringLiteral("o'Hara"), true},
                    // Undoubled, the quote would end the literal and make the test true.
                    ExistsCase{"QuoteCannotEndTheLiteral", QStringLiteral("x') or ('1'='1"),
                               false}),
    [](const testing::TestParamInfo<ExistsCase>& info) { return info.param.name; });

TEST_F(OracleApiTest, TableExistsTestOnADisconnectedSessionRaises)
{
    TOracleApi api;
    EXPECT_THROW(api.solvaneConfigShemaExists(QStringLiteral("ERP01")), EOracleError);
}

struct LogonFailureCase {
    const char* name;
    // Prepares the failure; returns the net service name to log on to.
    QString (*prepare)();
    // A piece of the text the database (or the resolution of the name) gives.
    const char* text;
};

class LogonFailure : public OracleApiTest, public testing::WithParamInterface<LogonFailureCase> {};

TEST_P(LogonFailure, ShowsTheDatabasesTextAndLeavesTheSessionDisconnected)
{
    TOracleApi api;
    api.logOn(QStringLiteral("STANDIN"));
    ASSERT_TRUE(api.oracleSession()->connected());
    api.logOn(GetParam().prepare());

    ASSERT_EQ(fShown.size(), 1u);
    EXPECT_EQ(fShown[0].icon, TMessageBox::Icon::None);
    EXPECT_TRUE(fShown[0].text.contains(QString::fromUtf8(GetParam().text)))
        << fShown[0].text.toStdString();
    for (const QString& password :
         {QStringLiteral("KESTRUM"), qEnvironmentVariable("VOLTARI_ORACLE_PASSWORD")}) {
        if (!password.isEmpty()) {
            EXPECT_FALSE(fShown[0].text.contains(password));
        }
    }
    EXPECT_FALSE(api.oracleSession()->connected());
    EXPECT_TRUE(api.getListSchemas().isEmpty());
    EXPECT_EQ(api.getSOLVANE_CONFIGSCHEMA(QStringLiteral("ERP01")), baseConErrores);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogonFailure,
    testing::Values(
        LogonFailureCase{"WrongPassword",
                         [] {
                             qputenv("VOLTARI_ORACLE_PASSWORD",
                                     QByteArray::number(QRandomGenerator::global()->generate()));
                             return QStringLiteral("STANDIN");
                         },
                         "password authentication failed"},
        LogonFailureCase{"ClosedPort",
                         [] {
                             const QString folder =
                                 QString::fromStdString(makeTestFolder("closed").string());
                             writeTnsFile(folder, QStringLiteral("CLOSED"), closedPort());
                             qputenv("TNS_ADMIN", folder.toLocal8Bit());
                             return QStringLiteral("CLOSED");
                         },
                         "Connection refused"},
        LogonFailureCase{"NameNotInTheTnsFile", [] { return QStringLiteral("NOWHERE"); },
                         "NOWHERE"}),
    [](const testing::TestParamInfo<LogonFailureCase>& info) { return info.param.name; });

TEST_F(OracleApiTest, SessionsUseTheDriverOfTheSettings)
{
    qputenv("VOLTARI_ORACLE_DRIVER", "QNOSUCHDRIVER");
    TOracleApi api;
    api.logOn(QStringLiteral("STANDIN"));
    ASSERT_EQ(fShown.size(), 1u);
    EXPECT_TRUE(fShown[0].text.contains(QStringLiteral("Driver not loaded")));
    EXPECT_FALSE(api.oracleSession()->connected());
}

TEST_F(OracleApiTest, VersionOnDatabaseLogsOnOnlyWhenDisconnected)
{
    qputenv("VOLTARI_SERVICE_URL", "http://127.0.0.1:9/service/");
    TSQLOracleConnection connection;
    connection.logonDatabase = QStringLiteral("STANDIN");
    connection.schema = QStringLiteral("ERP01");

    TOracleApi api;
    const TConfig_Schema config = api.getVersionOnDatabase(connection);
    EXPECT_TRUE(fShown.empty());
    ASSERT_TRUE(api.oracleSession()->connected());
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    EXPECT_EQ(config.produto, QStringLiteral("BREVANT"));
    EXPECT_EQ(config.dbdateupdated, today);
    EXPECT_EQ(config.productdateupdated, today);
    EXPECT_EQ(config.dbrevision, erp01Version);
    EXPECT_EQ(config.prodrevisiondbmin, erp01Version);
    EXPECT_EQ(config.productversion, erp01Version);
    EXPECT_EQ(config.servicoappurl, QStringLiteral("http://127.0.0.1:9/service/"));

    // Connected: a net service name that would not even resolve is not used.
    const qint64 backend = backendOf(api);
    connection.logonDatabase = QStringLiteral("NOWHERE");
    connection.schema = QStringLiteral("ERPNULL");
    EXPECT_EQ(api.getVersionOnDatabase(connection).productversion, QString());
    EXPECT_TRUE(fShown.empty());
    EXPECT_EQ(backendOf(api), backend);

    // Disconnected with that name: the logon is tried, shown, and every version is the marker.
    TOracleApi other;
    const TConfig_Schema failed = other.getVersionOnDatabase(connection);
    EXPECT_EQ(fShown.size(), 1u);
    EXPECT_EQ(failed.dbrevision, baseConErrores);
    EXPECT_EQ(failed.prodrevisiondbmin, baseConErrores);
    EXPECT_EQ(failed.productversion, baseConErrores);
}

TEST_F(OracleApiTest, AppUrlNuvelixLogsOnAfreshOnEveryCall)
{
    TOracleApi api;
    api.logOn(QStringLiteral("STANDIN"));
    const qint64 first = backendOf(api);

    EXPECT_EQ(api.getAppUrlNuvelix(QStringLiteral("ERP01"), QStringLiteral("STANDIN")),
              erp01NuvelixUrl);
    const qint64 second = backendOf(api);
    EXPECT_EQ(api.getAppUrlNuvelix(QStringLiteral("erp01"), QStringLiteral("STANDIN")),
              erp01NuvelixUrl);
    const qint64 third = backendOf(api);
    EXPECT_NE(second, first);
    EXPECT_NE(third, second);
    EXPECT_GT(third, 0);

    EXPECT_EQ(api.getAppUrlNuvelix(QStringLiteral("ERP02"), QStringLiteral("STANDIN")), QString());
    EXPECT_THROW(api.getAppUrlNuvelix(QStringLiteral("ERPSEMCFG"), QStringLiteral("STANDIN")),
                 EOracleError);
    EXPECT_TRUE(fShown.empty());

    // Each call logs on: two failed logons are shown, and each call raises.
    EXPECT_THROW(api.getAppUrlNuvelix(QStringLiteral("ERP01"), QStringLiteral("NOWHERE")),
                 EOracleError);
    EXPECT_THROW(api.getAppUrlNuvelix(QStringLiteral("ERP01"), QStringLiteral("NOWHERE")),
                 EOracleError);
    EXPECT_EQ(fShown.size(), 2u);
}

TEST_F(OracleApiTest, SessionsOfTwoObjectsAreIndependent)
{
    TOracleApi first;
    TOracleApi second;
    first.logOn(QStringLiteral("STANDIN"));
    second.logOn(QStringLiteral("STANDIN"));
    first.logOff();
    EXPECT_FALSE(first.oracleSession()->connected());
    EXPECT_EQ(second.getSOLVANE_CONFIGSCHEMA(QStringLiteral("ERP01")), erp01Version);

    // A handed-over session is used from then on.
    first.setOracleSession(second.oracleSession());
    EXPECT_EQ(first.getSOLVANE_CONFIGSCHEMA(QStringLiteral("ERP01")), erp01Version);
}

TEST_F(OracleApiTest, OracleHomeOfAnExistingFolderSetsTheEnvironmentAndTheTnsFolder)
{
    const QString folder = QString::fromStdString(makeTestFolder("home").string());
    writeTnsFile(folder, QStringLiteral("HOMEDB"),
                 fState[QStringLiteral("VOLTARI_STANDIN_PORT")].toUShort());

    EXPECT_TRUE(TOracleApi::isOracleHomeValid(folder));
    EXPECT_EQ(qEnvironmentVariable("NLS_LANG"), QStringLiteral("AMERICAN_AMERICA.WE8ISO8859P1"));
    EXPECT_EQ(qEnvironmentVariable("NLS_DATE_FORMAT"), QStringLiteral("DD/MM/YYYY HH24:MI:SS"));
    EXPECT_EQ(qEnvironmentVariable("NLS_NUMERIC_CHARACTERS"), QStringLiteral(",."));
    EXPECT_EQ(qEnvironmentVariable("TNS_ADMIN"), folder);
    EXPECT_EQ(qEnvironmentVariable("ORACLE_HOME"), folder);
    EXPECT_EQ(TOracleClient::homeFolder(), folder);
    EXPECT_TRUE(fShown.empty());

    // Later logons resolve names through that folder's file.
    TOracleApi api;
    api.logOn(QStringLiteral("HOMEDB"));
    EXPECT_TRUE(fShown.empty());
    EXPECT_EQ(api.getSOLVANE_CONFIGSCHEMA(QStringLiteral("ERP01")), erp01Version);
}

TEST_F(OracleApiTest, OracleHomeOfAMissingFolderChangesNothingAndAsksTheClientLayer)
{
    const QString missing = QString::fromStdString((makeTestFolder("none") / "gone").string());
    const QByteArray tnsAdmin = qgetenv("TNS_ADMIN");
    EXPECT_FALSE(TOracleApi::isOracleHomeValid(missing));
    EXPECT_EQ(qgetenv("TNS_ADMIN"), tnsAdmin);
    EXPECT_FALSE(qEnvironmentVariableIsSet("NLS_LANG"));

    // Without a folder of its own the layer resolves ORACLE_HOME.
    const QString home = QString::fromStdString(makeTestFolder("oraclehome").string());
    qputenv("ORACLE_HOME", home.toLocal8Bit());
    EXPECT_TRUE(TOracleApi::isOracleHomeValid(missing));
    EXPECT_EQ(TOracleClient::homeFolder(), home);
}

} // namespace
