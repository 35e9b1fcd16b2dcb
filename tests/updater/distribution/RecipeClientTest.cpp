#include "LocalHttpServer.h"
#include "RecipeKey.h"
#include "TestCertificates.h"
#include "TestSandbox.h"
#include "distribution/ClientRest.h"
#include "distribution/RecipeJson.h"
#include "distribution/StrUriParams.h"
#include "shared/RunLog.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>

namespace {

using namespace std::chrono_literals;

const char* const recipeBody = R"({
  "ProdutoId": "BREVANT", "PRODUTONOME": "Imbriq ERP", "versaoProduto": "1.2",
  "schemaName": "ERP", "versaoBanco": 77, "extra": true,
  "artefatos": [
    {"nome": "brevant", "extensao": "exe", "versao": "1.2", "FILEURI": "APP/brevant.exe",
     "sha1": "a9993e364706816aba3e25717850c26c9cd0d89d", "filesize": "1024"},
    {"nome": "lib", "extensao": "dll", "versao": "1.2", "fileUri": "APP/lib.dll",
     "sha1": "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709", "FileSize": 0}
  ]})";

QString base(const LocalHttpServer& server)
{
    return QString::fromStdString(server.baseUrl()) + QStringLiteral("platform-api/rest/");
}

TEST(StrUriParams, FillsPlaceholdersWithoutRegardToCase)
{
    EXPECT_EQ(TStrUriParams::builder(QStringLiteral("{FULLHOST}x/{produtoId}/{Version}/{version}"))
                  .paramValue(QStringLiteral("{fullHost}"), QStringLiteral("http://h:1/"))
                  .paramValue(QStringLiteral("{produtoId}"), QStringLiteral("P 1"))
                  .paramValue(QStringLiteral("{version}"), QStringLiteral("1.2"))
                  .toString(),
              QStringLiteral("http://h:1/x/P 1/1.2/1.2"));
}

TEST(RecipeClient, FetchesAndReadsARecipeWhateverTheMembersCase)
{
    LocalHttpServer server;
    // Written on the server's thread; the lock orders them before the checks below.
    std::mutex seen;
    std::string path;
    std::string contentType;
    server.routes().Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        const std::lock_guard lock(seen);
        path = request.path;
        contentType = request.get_header_value("Content-Type");
        response.set_content(recipeBody, "application/json");
    });
    server.start();

    TClientRest client(base(server));
    EXPECT_EQ(client.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(client.port(), server.port());
    const TReceitaRestResult result =
        client.getReceita(QStringLiteral("BREVANT"), QStringLiteral("1.2"));
    const std::lock_guard lock(seen);
    EXPECT_EQ(path, "/platform-api/rest/voltariinterno/receita/BREVANT/1.2");
    EXPECT_EQ(contentType, "application/json");
    EXPECT_EQ(result.MensagemErroServidor, QString());
    EXPECT_EQ(result.receita.produtoID, QStringLiteral("BREVANT"));
    EXPECT_EQ(result.receita.produtoNome, QStringLiteral("Imbriq ERP"));
    EXPECT_EQ(result.receita.versaoBanco, QStringLiteral("77"));
    ASSERT_EQ(result.artefatos.size(), 2);
    EXPECT_EQ(result.artefatos[0].fileUri, QStringLiteral("APP/brevant.exe"));
    EXPECT_EQ(result.artefatos[0].filesize, 1024);
    EXPECT_EQ(result.artefatos[1].nome, QStringLiteral("lib"));
    EXPECT_EQ(result.artefatos[1].filesize, 0);
}

struct AnswerCase {
    const char* name;
    int status;
    std::string body;
    std::string contentType;
    // "{url}" stands for the recipe's URL.
    QString message;
};

class RecipeAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(RecipeAnswer, GivesTheServiceFailureAsMessage)
{
    const AnswerCase& row = GetParam();
    LocalHttpServer server;
    server.routes().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        response.status = row.status;
        response.set_content(row.body, row.contentType.c_str());
    });
    server.start();
    TClientRest client(base(server));
    const TReceitaRestResult result = client.getReceita(QStringLiteral("P"), QStringLiteral("1.2"));
    QString expected = row.message;
    expected.replace(QStringLiteral("{url}"),
                     base(server) + QStringLiteral("voltariinterno/receita/P/1.2"));
    EXPECT_EQ(result.MensagemErroServidor, expected);
    EXPECT_TRUE(result.artefatos.isEmpty());
    EXPECT_EQ(result.receita.produtoID, row.message.isEmpty() ? QStringLiteral("P") : QString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecipeAnswer,
    testing::Values(
        AnswerCase{"NotFoundPage", 404, "<html><body>No existe</body></html>", "text/html",
                   QStringLiteral("\"<html><body>No existe</body></html>\"")},
        AnswerCase{"ServerErrorWithoutBody", 500, "", "text/plain",
                   QStringLiteral("No es possible conectar al servicio: {url}")},
        AnswerCase{"PlainText", 200, "mantenimiento", "text/plain",
                   QStringLiteral("\"mantenimiento\"")},
        AnswerCase{
            "EmptyRecipe", 200,
            R"({"produtoID":"P","produtoNome":"N","versaoProduto":"1.2","schemaName":"S","versaoBanco":"1","artefatos":[]})",
            "application/json", QString()}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// A body that is no recipe reaches the run log and the boxes as one quoted line: it cannot make a
// line of its own look like the updater's, nor fill the log.
TEST(RecipeClient, ABodyThatIsNoRecipeIsOneEscapedAndCutLine)
{
    const std::string forged = "<html>\r\n2026-12-14 08:02:11.532 [1] Voltari.bootstrap: "
                               "resultado: tpeOk\n\x1b[2J\"\\" +
                               std::string(64 * 1024, 'x');
    LocalHttpServer server;
    server.routes().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(forged, "text/html");
    });
    server.start();
    TClientRest client(base(server));
    const QString message =
        client.getReceita(QStringLiteral("P"), QStringLiteral("1.2")).MensagemErroServidor;
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("\"<html>\\r\\n2026-12-14 08:02:11.532 [1] Voltari.bootstrap: "
                       "resultado: tpeOk\\n\\u001b[2J\\\"\\\\xxx")))
        << message.left(200).toStdString();
    EXPECT_TRUE(
        message.endsWith(QStringLiteral("xxx\" (cortado, %1 bytes en total)").arg(forged.size())))
        << message.right(200).toStdString();
    EXPECT_LT(message.size(), 3000);

    TRunLog::write(QStringLiteral("receta del servicio: ") + message);
    QFile log(TRunLog::filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("receta pedida a ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("receta del servicio: \"<html>\\r\\n2026-12-14"));
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST(RecipeClient, AClosedPortGivesTheConnectionMessage)
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/rest/").arg(closedLocalPort());
    TClientRest client(url);
    EXPECT_EQ(client.getReceita(QStringLiteral("P"), QStringLiteral("1")).MensagemErroServidor,
              QStringLiteral("No es possible conectar al servicio: ") + url +
                  QStringLiteral("voltariinterno/receita/P/1"));
}

TEST(RecipeClient, ASilentServerTimesOut)
{
    LocalHttpServer server;
    server.routes().Get(".*", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(2s);
        response.set_content("{}", "application/json");
    });
    server.start();
    TTransportSettings transport;
    transport.connectTimeout = 300ms;
    transport.firstByteTimeout = 300ms;
    TClientRest client(base(server), nullptr, transport);
    EXPECT_TRUE(client.getReceita(QStringLiteral("P"), QStringLiteral("1"))
                    .MensagemErroServidor.startsWith(
                        QStringLiteral("No es possible conectar al servicio: ")));
}

TEST(RecipeClient, ARecipeLackingAMemberRaises)
{
    for (
        const std::string& body :
        {std::string(
             R"({"produtoID":"P","produtoNome":"N","versaoProduto":"1","schemaName":"S","artefatos":[]})"),
         std::string(
             R"({"produtoID":"P","produtoNome":"N","versaoProduto":"1","schemaName":"S","versaoBanco":null,"artefatos":[]})"),
         std::string(
             R"({"produtoID":"P","produtoNome":"N","versaoProduto":"1","schemaName":"S","versaoBanco":"1","artefatos":[{"nome":"a","extensao":"b","versao":"1","fileUri":"a.b","sha1":"X","filesize":"big"}]})")}) {
        LocalHttpServer server;
        server.routes().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "application/json");
        });
        server.start();
        TClientRest client(base(server));
        EXPECT_THROW(client.getReceita(QStringLiteral("P"), QStringLiteral("1")),
                     ERecipeConversionError)
            << body;
    }
}

TEST(RecipeClient, ABaseAddressWithoutNumericPortIsRefused)
{
    EXPECT_THROW(TClientRest(QStringLiteral("http://127.0.0.1/rest/")), std::invalid_argument);
    EXPECT_THROW(TClientRest(QStringLiteral("http://http://127.0.0.1:8180/rest/")),
                 std::invalid_argument);
}

TEST(RecipeClient, SingleFileFetchesPostAndGet)
{
    LocalHttpServer server;
    std::mutex seen;
    std::string postBody;
    server.routes().Post("/platform-api/rest/file/download",
                         [&](const httplib::Request& request, httplib::Response& response) {
                             const std::lock_guard lock(seen);
                             postBody = request.body;
                             response.set_content("posted", "application/octet-stream");
                         });
    server.routes().Get("/platform-api/rest/file/download/APP/a b.dll",
                        [](const httplib::Request&, httplib::Response& response) {
                            response.set_content("got", "application/octet-stream");
                        });
    server.start();
    TClientRest client(base(server));
    EXPECT_EQ(client.downloadfile(QStringLiteral("APP/x.dll")), QByteArray("posted"));
    {
        const std::lock_guard lock(seen);
        EXPECT_EQ(postBody, R"({"fileUri":"APP/x.dll"})");
    }
    EXPECT_EQ(client.downloadfileHttp(QStringLiteral("APP/a b.dll")), QByteArray("got"));
}

// A shell stands in for ping: the system's, as a command line before the host.
QStringList shellCommand(const QString& script)
{
#ifdef _WIN32
    return {QStringLiteral("cmd.exe"), QStringLiteral("/c"), script};
#else
    return {QStringLiteral("/bin/sh"), QStringLiteral("-c"), script};
#endif
}

TEST(RecipeClient, PingRunsTheCommandAndLogsItsOutput)
{
#ifdef _WIN32
    // cmd's /c runs the rest of its line: the host comes last.
    const QString echo = QStringLiteral("echo reply from");
#else
    const QString echo = QStringLiteral("echo reply from \"$0\"; exit 0");
#endif
    QStringList log;
    TClientRest client(QStringLiteral("http://127.0.0.1:8180/rest/"), &log);
    client.setPingCommand(shellCommand(echo));
    EXPECT_TRUE(client.isOnLineConnection());
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("] ") + shellCommand(echo).join(u' ') +
                                QStringLiteral(" 127.0.0.1")))
        << log[0].toStdString();
    EXPECT_TRUE(log[1].endsWith(QStringLiteral("] reply from 127.0.0.1"))) << log[1].toStdString();

    client.setPingCommand(shellCommand(QStringLiteral("exit 1")));
    EXPECT_FALSE(client.isOnLineConnection());
    client.setPingCommand({QStringLiteral("/nonexistent/ping")});
    EXPECT_FALSE(client.isOnLineConnection());
}

// The ping command is no program of ours: it gets neither the Oracle password nor the proxy's
// credentials, wherever they are in the environment.
TEST(RecipeClient, PingRunsWithoutTheUpdatersSecrets)
{
    const QString dump = QString::fromStdString((makeTestFolder("ping-env") / "env").string());
    const std::pair<const char*, const char*> secrets[] = {
        {"VOLTARI_ORACLE_PASSWORD", "oracle-s3cret"},
        {"VOLTARI_PROXY_URL", "http://ana:proxy-s3cret@127.0.0.1:3128"},
        {"https_proxy", "http://ana:proxy-s3cret@127.0.0.1:3128/"},
    };
    for (const auto& [name, value] : secrets) {
        qputenv(name, value);
    }
    TClientRest client(QStringLiteral("http://127.0.0.1:8180/rest/"));
#ifdef _WIN32
    // The host the client appends goes into a remark.
    client.setPingCommand(shellCommand(QStringLiteral("set >") + QDir::toNativeSeparators(dump) +
                                       QStringLiteral(" & rem")));
#else
    client.setPingCommand(shellCommand(QStringLiteral("env > '") + dump + QStringLiteral("'")));
#endif
    EXPECT_TRUE(client.isOnLineConnection());
    for (const auto& [name, value] : secrets) {
        qunsetenv(name);
    }
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray environment = file.readAll().replace("\r\n", "\n");
    EXPECT_FALSE(environment.contains("s3cret")) << environment.toStdString();
    EXPECT_TRUE(environment.contains("\nhttps_proxy=http://127.0.0.1:3128/\n"))
        << environment.toStdString();
    EXPECT_TRUE(environment.contains("\nHOME=")) << environment.toStdString();
}

TEST(RecipeClient, TheRealPingReachesLoopback)
{
    TClientRest client(QStringLiteral("http://127.0.0.1:8180/rest/"));
    EXPECT_TRUE(client.isOnLineConnection());
}

class TlsRecipe : public testing::Test {
protected:
    void SetUp() override
    {
        const TestCertificates certificates = TestCertificates::selfSigned();
        fCertificate = certificates.certificate;
        fKey = certificates.key;
    }
    std::string fCertificate;
    std::string fKey;
};

TEST_F(TlsRecipe, ASelfSignedServerIsRefusedUnlessItsCertificateIsConfigured)
{
    LocalHttpServer server(fCertificate, fKey);
    server.routes().Get(".*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(recipeBody, "application/json");
    });
    server.start();
    TClientRest client(base(server));
    EXPECT_TRUE(client.getReceita(QStringLiteral("BREVANT"), QStringLiteral("1.2"))
                    .MensagemErroServidor.startsWith(
                        QStringLiteral("No es possible conectar al servicio: https://")));

    qputenv("VOLTARI_CA_FILE", QByteArray::fromStdString(fCertificate));
    const TReceitaRestResult trusted =
        TClientRest(base(server)).getReceita(QStringLiteral("BREVANT"), QStringLiteral("1.2"));
    qunsetenv("VOLTARI_CA_FILE");
    EXPECT_EQ(trusted.MensagemErroServidor, QString());
    EXPECT_EQ(trusted.artefatos.size(), 2);
}

struct OversizeCase {
    const char* name;
    // Whether the signature, not the recipe, is the large body.
    bool signature;
    // Whether the answer says its length before the body.
    bool declaresLength;
    // "{url}" stands for the recipe's URL.
    QString refusal;
};

class OversizeBody : public testing::TestWithParam<OversizeCase> {};

TEST_P(OversizeBody, IsRefusedWithoutBeingReadWhole)
{
    constexpr size_t flood = 256 * 1024 * 1024;
    constexpr size_t block = 64 * 1024;
    // The server's thread outlives this body.
    const auto sent = std::make_shared<std::atomic<size_t>>(0);
    const bool floodsSignature = GetParam().signature;
    const bool declaresLength = GetParam().declaresLength;
    LocalHttpServer server;
    server.routes().Get(".*", [=](const httplib::Request& request, httplib::Response& response) {
        const bool isSignature = request.path.ends_with(".sig");
        if (isSignature != floodsSignature) {
            response.set_content(recipeBody, "application/json");
            return;
        }
        const auto provide = [sent](size_t offset, httplib::DataSink& sink) {
            if (offset >= flood) {
                sink.done();
                return true;
            }
            const std::string blanks(block, ' ');
            if (!sink.write(blanks.data(), blanks.size())) {
                return false;
            }
            *sent += block;
            return true;
        };
        if (declaresLength) {
            response.set_content_provider(
                flood, "application/json",
                [provide](size_t offset, size_t, httplib::DataSink& sink) {
                    return provide(offset, sink);
                });
        } else {
            response.set_chunked_content_provider("application/json", provide);
        }
    });
    server.start();
    const QString key = floodsSignature
                            ? makeRecipeKey(QString::fromStdString(makeTestFolder("keys").string()),
                                            QStringLiteral("vendor"))
                                  .publicKey
                            : QString();
    TTransportSettings transport;
    transport.proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    TClientRest client(base(server), nullptr, transport, TRecipeSignature(key));

    const TReceitaRestResult result =
        client.getReceita(QStringLiteral("BREVANT"), QStringLiteral("1.2"));
    QString expected = GetParam().refusal;
    expected.replace(QStringLiteral("{url}"),
                     base(server) + QStringLiteral("voltariinterno/receita/BREVANT/1.2"));
    // Compared as a whole, printed in part: a body read whole would fill the report.
    EXPECT_TRUE(result.MensagemErroServidor == expected)
        << result.MensagemErroServidor.left(300).toStdString();
    EXPECT_TRUE(result.artefatos.isEmpty());
    // What the connection's buffers took before it was closed (the system's may hold tens of
    // megabytes on loopback), not the whole body.
    EXPECT_LT(sent->load(), flood / 4);
}

const QString recipeTooLarge = QStringLiteral("La receta pasa del tamaño máximo de 512 KB: {url}");
const QString signatureTooLarge =
    QStringLiteral("La firma de la receta pasa del tamaño máximo de 4 KB: {url}.sig");

INSTANTIATE_TEST_SUITE_P(
    Cases, OversizeBody,
    testing::Values(OversizeCase{"RecipeWithItsLength", false, true, recipeTooLarge},
                    OversizeCase{"RecipeInChunks", false, false, recipeTooLarge},
                    OversizeCase{"SignatureWithItsLength", true, true, signatureTooLarge},
                    OversizeCase{"SignatureInChunks", true, false, signatureTooLarge}),
    [](const testing::TestParamInfo<OversizeCase>& info) { return info.param.name; });

} // namespace
