#include "dbconfig/NuvelixCallSite.h"

#include "LocalHttpServer.h"
#include "OracleStandin.h"
#include "TestCertificates.h"
#include "TestSandbox.h"
#include "core/VoltariManager.h"
#include "dbconfig/WebBrowser.h"
#include "shared/AppInstances.h"
#include "shared/MessageBox.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <httplib.h>
#include <optional>

// The schemas' configuration comes from the Oracle stand-in that ctest starts for this program;
// the e-invoicing application is a server of the test's own on 127.0.0.1.
namespace {

const QString productPage = QStringLiteral("http://127.0.0.1:9/pagina/nuvelix/");

QString applicationAddress(int port)
{
    return QStringLiteral("http://127.0.0.1:%1/BrevantX/").arg(port);
}

class NuvelixCallSiteTest : public testing::Test {
protected:
    void SetUp() override
    {
        fState = useOracleStandin();
        ASSERT_FALSE(fState[QStringLiteral("VOLTARI_STANDIN_PORT")].isEmpty())
            << "the stand-in is not running: scripts/oracle-standin start "
            << VOLTARI_ORACLE_STANDIN_STATE;
        qunsetenv("VOLTARI_CA_FILE");
        qputenv("VOLTARI_PRODUCT_PAGE_URL", productPage.toUtf8());
        TMessageBox::setPresenter([this](TMessageBox::Icon, const QString&, const QString& text) {
            fShown.push_back(text);
        });
        TWebBrowser::setOpener([this](const QUrl& url) { fOpened.push_back(url); });
    }

    void TearDown() override
    {
        TMessageBox::setPresenter(nullptr);
        TWebBrowser::setOpener(nullptr);
        if (!fAdministration.isValid()) {
            return;
        }
        {
            QSqlQuery drop(fAdministration);
            for (const QString& schema : std::as_const(fOwnSchemas)) {
                EXPECT_TRUE(drop.exec(QStringLiteral("drop schema %1 cascade").arg(schema)))
                    << drop.lastError().text().toStdString();
            }
        }
        const QString name = fAdministration.connectionName();
        fAdministration.close();
        fAdministration = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    // A schema of the test's own whose configuration table names this service URL for the
    // e-invoicing product (a null when there is none); readable by everyone.
    QString schemaWithService(const std::optional<QString>& serviceUrl)
    {
        const QString schema = QStringLiteral("NUVTEST%1X%2")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(fOwnSchemas.size());
        QSqlQuery query(administration());
        for (const QString& statement :
             {QStringLiteral("drop schema if exists %1 cascade"),
              QStringLiteral("create schema %1"),
              QStringLiteral("create table %1.solvane_configschema (produto varchar(30), "
                             "servicoappurl varchar(200))"),
              QStringLiteral("insert into %1.solvane_configschema values "
                             "('BREVANT', 'http://127.0.0.1:8180/platform-api/rest/')"),
              QStringLiteral("grant usage on schema %1 to public"),
              QStringLiteral("grant select on %1.solvane_configschema to public")}) {
            EXPECT_TRUE(query.exec(statement.arg(schema)))
                << query.lastError().text().toStdString();
        }
        fOwnSchemas << schema;
        query.prepare(QStringLiteral("insert into %1.solvane_configschema values ('NUVELIX', ?)")
                          .arg(schema));
        query.addBindValue(serviceUrl ? QVariant(*serviceUrl) : QVariant());
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        return schema;
    }

    // The stand-in's superuser, through the server's socket folder, where it needs no password.
    QSqlDatabase& administration()
    {
        if (!fAdministration.isValid()) {
            fAdministration = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"),
                                                        QStringLiteral("standin-administration"));
            fAdministration.setHostName(fState[QStringLiteral("VOLTARI_STANDIN_SERVER")]);
            fAdministration.setPort(fState[QStringLiteral("VOLTARI_STANDIN_PORT")].toInt());
            fAdministration.setDatabaseName(fState[QStringLiteral("VOLTARI_STANDIN_SERVICE")]);
            fAdministration.setUserName(QStringLiteral("postgres"));
            EXPECT_TRUE(fAdministration.open()) << fAdministration.lastError().text().toStdString();
        }
        return fAdministration;
    }

    void expectMadeBetween(const TUrlResponse& response, const QDateTime& before) const
    {
        EXPECT_GE(response.DataProcessamento, before);
        EXPECT_LE(response.DataProcessamento, QDateTime::currentDateTime());
    }

    std::map<QString, QString> fState;
    std::vector<QString> fShown;
    std::vector<QUrl> fOpened;
    QStringList fOwnSchemas;
    QSqlDatabase fAdministration;
};

struct AnswerCase {
    const char* name;
    int status;
    TTipoResposta expected;
};

class ApplicationAnswer : public NuvelixCallSiteTest,
                          public testing::WithParamInterface<AnswerCase> {};

TEST_P(ApplicationAnswer, DecidesBetweenTheApplicationAndTheProductPage)
{
    LocalHttpServer server;
    std::string path;
    std::string agent;
    server.routes().Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        path = request.path;
        agent = request.get_header_value("User-Agent");
        response.status = GetParam().status;
        if (GetParam().status == 401) {
            response.set_header("WWW-Authenticate", "Basic realm=\"nuvelix\"");
        }
        response.set_content("<html><body>nuvelix</body></html>", "text/html");
    });
    server.start();
    const QString service =
        QStringLiteral("http://127.0.0.1:%1/nuvelix/rest/api?x=1").arg(server.port());
    const QString schema = schemaWithService(service);

    const QDateTime before = QDateTime::currentDateTime();
    TNuvelixCallSite site;
    const TUrlResponse response = site.callNuvelix(schema, QStringLiteral("STANDIN"));

    EXPECT_EQ(path, "/BrevantX/");
    EXPECT_EQ(agent, "Nuvelix");
    EXPECT_EQ(response.TipoResposta, GetParam().expected);
    EXPECT_EQ(response.Url, GetParam().expected == TTipoResposta::trComProdutoOnLine
                                ? applicationAddress(server.port())
                                : productPage);
    EXPECT_EQ(response.ServicoAppUrl, service);
    expectMadeBetween(response, before);
    // Looking up opens nothing and asks nothing.
    EXPECT_TRUE(fOpened.empty());
    EXPECT_TRUE(fShown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationAnswer,
    testing::Values(AnswerCase{"Ok", 200, TTipoResposta::trComProdutoOnLine},
                    AnswerCase{"AsksForALogin", 401, TTipoResposta::trComProdutoOnLine},
                    AnswerCase{"Created", 201, TTipoResposta::trComProdutoOffLine},
                    AnswerCase{"Forbidden", 403, TTipoResposta::trComProdutoOffLine},
                    AnswerCase{"NotFound", 404, TTipoResposta::trComProdutoOffLine},
                    AnswerCase{"Failed", 500, TTipoResposta::trComProdutoOffLine},
                    AnswerCase{"Unavailable", 503, TTipoResposta::trComProdutoOffLine}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// The controller's lookup: what it finds is opened, and handed to the caller.
class ControllerLookup : public NuvelixCallSiteTest,
                         public testing::WithParamInterface<AnswerCase> {};

TEST_P(ControllerLookup, OpensWhatItFoundAndHandsItOver)
{
    LocalHttpServer server;
    server.routes().Get(".*", [](const httplib::Request&, httplib::Response& response) {
        response.status = GetParam().status;
    });
    server.start();
    const QString schema =
        schemaWithService(QStringLiteral("http://127.0.0.1:%1/nuvelix/").arg(server.port()));
    // The controller's service works in an installation of its own.
    qputenv("VOLTARI_PATH", (makeTestFolder("install") / "boot" / "shared" / "").string().c_str());
    const TAppInstances instances(QStringLiteral("nuvelix-controller-test"));
    TVoltariManager controller(TCommandLine(QStringLiteral("Voltari.bootstrap.exe"), {}),
                               instances);

    const TUrlResponse response = controller.getNuvelixUrl(schema, QStringLiteral("STANDIN"));
    EXPECT_EQ(response.TipoResposta, GetParam().expected);
    const QString expected = GetParam().expected == TTipoResposta::trComProdutoOnLine
                                 ? applicationAddress(server.port())
                                 : productPage;
    EXPECT_EQ(response.Url, expected);
    ASSERT_EQ(fOpened.size(), 1U);
    EXPECT_EQ(fOpened[0], QUrl(expected));
    EXPECT_TRUE(fShown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControllerLookup,
    testing::Values(AnswerCase{"ApplicationAnswers", 200, TTipoResposta::trComProdutoOnLine},
                    AnswerCase{"ApplicationIsMissing", 404, TTipoResposta::trComProdutoOffLine}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

struct RedirectCase {
    const char* name;
    // Where "/BrevantX/" sends the client.
    const char* location;
    TTipoResposta expected;
};

class RedirectedApplication : public NuvelixCallSiteTest,
                              public testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectedApplication, IsJudgedByTheFinalAnswer)
{
    LocalHttpServer server;
    server.routes().Get("/BrevantX/", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(GetParam().location, 302);
    });
    server.routes().Get("/BrevantX/login",
                        [](const httplib::Request&, httplib::Response& response) {
                            response.set_content("login", "text/html");
                        });
    server.routes().Get("/BrevantX/circle",
                        [](const httplib::Request&, httplib::Response& response) {
                            response.set_redirect("/BrevantX/circle", 301);
                        });
    server.start();
    const QString schema =
        schemaWithService(QStringLiteral("http://127.0.0.1:%1/nuvelix/").arg(server.port()));

    TNuvelixCallSite site;
    const TUrlResponse response = site.callNuvelix(schema, QStringLiteral("STANDIN"));
    EXPECT_EQ(response.TipoResposta, GetParam().expected);
    EXPECT_EQ(response.Url, GetParam().expected == TTipoResposta::trComProdutoOnLine
                                ? applicationAddress(server.port())
                                : productPage);
    // The redirect was followed, not judged.
    EXPECT_GE(server.requestCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedirectedApplication,
    testing::Values(
        RedirectCase{"ToAnAnswer", "/BrevantX/login", TTipoResposta::trComProdutoOnLine},
        RedirectCase{"ToNothing", "/BrevantX/gone", TTipoResposta::trComProdutoOffLine},
        RedirectCase{"InACircle", "/BrevantX/circle", TTipoResposta::trComProdutoOffLine}),
    [](const testing::TestParamInfo<RedirectCase>& info) { return info.param.name; });

TEST_F(NuvelixCallSiteTest, AnApplicationThatCannotBeReachedIsOffLine)
{
    const QString closed = QStringLiteral("http://127.0.0.1:%1/nuvelix/").arg(closedLocalPort());
    // Without a port the application's address is left with an empty one.
    const QString portless = QStringLiteral("http://127.0.0.1/nuvelix/");
    for (const QString& service : {closed, portless}) {
        const QString schema = schemaWithService(service);
        TNuvelixCallSite site;
        const TUrlResponse response = site.callNuvelix(schema, QStringLiteral("STANDIN"));
        EXPECT_EQ(response.TipoResposta, TTipoResposta::trComProdutoOffLine)
            << service.toStdString();
        EXPECT_EQ(response.Url, productPage);
        EXPECT_EQ(response.ServicoAppUrl, service);
    }
    EXPECT_TRUE(fShown.empty());
}

TEST_F(NuvelixCallSiteTest, ATlsApplicationCountsOnlyWithAVerifiedCertificate)
{
    const TestCertificates certificates = TestCertificates::selfSigned();
    const std::string& certificate = certificates.certificate;
    const std::string& key = certificates.key;
    LocalHttpServer server(certificate, key);
    server.routes().Get("/BrevantX/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("nuvelix", "text/html");
    });
    server.start();
    const QString schema =
        schemaWithService(QStringLiteral("https://127.0.0.1:%1/nuvelix/").arg(server.port()));

    TNuvelixCallSite site;
    EXPECT_EQ(site.callNuvelix(schema, QStringLiteral("STANDIN")).TipoResposta,
              TTipoResposta::trComProdutoOffLine);
    qputenv("VOLTARI_CA_FILE", QByteArray::fromStdString(certificate));
    TNuvelixCallSite trustingSite;
    const TUrlResponse trusted = trustingSite.callNuvelix(schema, QStringLiteral("STANDIN"));
    EXPECT_EQ(trusted.TipoResposta, TTipoResposta::trComProdutoOnLine);
    EXPECT_EQ(trusted.Url, QStringLiteral("https://127.0.0.1:%1/BrevantX/").arg(server.port()));
}

TEST_F(NuvelixCallSiteTest, ASchemaWithoutTheProductGetsTheProductPage)
{
    const QStringList schemas{QStringLiteral("ERPSEMCFG"), QStringLiteral("ERP02"),
                              schemaWithService(QString()), schemaWithService(std::nullopt)};
    TNuvelixCallSite site;
    for (const QString& schema : schemas) {
        const QDateTime before = QDateTime::currentDateTime();
        const TUrlResponse response = site.callNuvelix(schema, QStringLiteral("STANDIN"));
        EXPECT_EQ(response.TipoResposta, TTipoResposta::trSemProduto) << schema.toStdString();
        EXPECT_EQ(response.Url, productPage);
        EXPECT_EQ(response.ServicoAppUrl, QString());
        expectMadeBetween(response, before);
    }
    EXPECT_TRUE(fShown.empty());
}

TEST_F(NuvelixCallSiteTest, AFailedLogonIsShownAndTheCheckThatFollowsRaises)
{
    TNuvelixCallSite site;
    EXPECT_THROW(site.callNuvelix(QStringLiteral("ERP01"), QStringLiteral("NOWHERE")),
                 EOracleError);
    ASSERT_EQ(fShown.size(), 1u);
    EXPECT_TRUE(fShown[0].contains(QStringLiteral("NOWHERE"))) << fShown[0].toStdString();
}

TEST_F(NuvelixCallSiteTest, ProductExistsWhenTheSchemaNamesAServiceUrl)
{
    TNuvelixCallSite site;
    // The address is not probed: nothing listens where ERP01's row points.
    EXPECT_TRUE(site.isNuvelixExists(QStringLiteral("ERP01"), QStringLiteral("STANDIN")));
    EXPECT_FALSE(site.isNuvelixExists(QStringLiteral("ERP02"), QStringLiteral("STANDIN")));
    EXPECT_FALSE(site.isNuvelixExists(schemaWithService(QString()), QStringLiteral("STANDIN")));
    EXPECT_THROW(site.isNuvelixExists(QStringLiteral("ERPSEMCFG"), QStringLiteral("STANDIN")),
                 EOracleError);
    EXPECT_TRUE(fShown.empty());
}

struct CallUrlCase {
    const char* name;
    QString address;
    // Empty: nothing may be opened.
    QString opened;
};

class CallUrl : public NuvelixCallSiteTest, public testing::WithParamInterface<CallUrlCase> {};

TEST_P(CallUrl, OpensOnlyWebAddressesWithQuotesEncoded)
{
    TNuvelixCallSite site;
    EXPECT_TRUE(site.LogExecution().isEmpty());
    site.callUrl(GetParam().address);

    const QStringList& log = site.LogExecution();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log[0], QStringLiteral("callUrl ") + GetParam().address);
    if (GetParam().opened.isEmpty()) {
        EXPECT_TRUE(fOpened.empty()) << fOpened.front().toString().toStdString();
        EXPECT_EQ(log.size(), 2);
    } else {
        ASSERT_EQ(fOpened.size(), 1u);
        EXPECT_EQ(fOpened[0].toString(QUrl::FullyEncoded), GetParam().opened);
        EXPECT_EQ(log.size(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallUrl,
    testing::Values(
        CallUrlCase{"Http", QStringLiteral("http://127.0.0.1:8091/BrevantX/"),
                    QStringLiteral("http://127.0.0.1:8091/BrevantX/")},
        CallUrlCase{"Https", QStringLiteral("https://127.0.0.1/nuvelix/"),
                    QStringLiteral("https://127.0.0.1/nuvelix/")},
        CallUrlCase{"SchemeInCapitals", QStringLiteral("HTTP://127.0.0.1/x"),
                    QStringLiteral("http://127.0.0.1/x")},
        CallUrlCase{"QuotesInTheQuery", QStringLiteral("http://127.0.0.1/a?b=\"c\"&d=\"\""),
                    QStringLiteral("http://127.0.0.1/a?b=%22c%22&d=%22%22")},
        CallUrlCase{"QuotesInThePath", QStringLiteral("http://127.0.0.1/\"x\"/"),
                    QStringLiteral("http://127.0.0.1/%22x%22/")},
        CallUrlCase{"File", QStringLiteral("file:///etc/passwd"), QString()},
        CallUrlCase{"FileWithHost", QStringLiteral("file://127.0.0.1/etc/passwd"), QString()},
        CallUrlCase{"QuotedFile", QStringLiteral("\"file:///etc/passwd\""), QString()},
        CallUrlCase{"Script", QStringLiteral("javascript:alert(1)"), QString()},
        CallUrlCase{"Mail", QStringLiteral("mailto:nuvelix@127.0.0.1"), QString()},
        CallUrlCase{"Ftp", QStringLiteral("ftp://127.0.0.1/"), QString()},
        CallUrlCase{"Share", QStringLiteral("smb://127.0.0.1/share/x.exe"), QString()},
        CallUrlCase{"LocalPath", QStringLiteral("/usr/bin/xterm"), QString()},
        CallUrlCase{"WindowsPath", QStringLiteral("C:\\Windows\\System32\\calc.exe"), QString()},
        CallUrlCase{"UncPath", QStringLiteral("\\\\127.0.0.1\\share\\x.exe"), QString()},
        CallUrlCase{"WithoutScheme", QStringLiteral("127.0.0.1/BrevantX/"), QString()},
        CallUrlCase{"WithoutHost", QStringLiteral("http:///etc/passwd"), QString()},
        CallUrlCase{"Empty", QString(), QString()}),
    [](const testing::TestParamInfo<CallUrlCase>& info) { return info.param.name; });

} // namespace
