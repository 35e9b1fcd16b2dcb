#include "LocalHttpServer.h"
#include "TestCertificates.h"
#include "TestFiles.h"
#include "TestSandbox.h"
#include "distribution/ClientRest.h"
#include "distribution/FileManager.h"
#include "records/TransportSettings.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The three ways the updater's bytes travel: the recipe request and the single-file download
// (Qt's network access), the bulk artefact downloads (libcurl).
enum class Path { Recipe, SingleFile, Artefacts };

std::string pathName(Path path)
{
    switch (path) {
    case Path::Recipe:
        return "Recipe";
    case Path::SingleFile:
        return "SingleFile";
    case Path::Artefacts:
        return "Artefacts";
    }
    return {};
}

const QByteArray payload = [] {
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 % 251);
    }
    return bytes;
}();

QString payloadSha1()
{
    return QString::fromLatin1(
        QCryptographicHash::hash(payload, QCryptographicHash::Sha1).toHex().toUpper());
}

std::string recipeJson()
{
    return QStringLiteral(R"({"produtoID":"P","produtoNome":"N","versaoProduto":"1",)"
                          R"("schemaName":"S","versaoBanco":"1","artefatos":[{"nome":"a",)"
                          R"("extensao":"bin","versao":"1","fileUri":"APP/a.bin","sha1":"%1",)"
                          R"("filesize":%2}]})")
        .arg(payloadSha1())
        .arg(payload.size())
        .toStdString();
}

// Serves the recipe and the artefact under "/rest/" and, as a mirror, under "/mirror/"; the
// test's `intercept` answers first when it wants to.
void serveSite(LocalHttpServer& server,
               std::function<bool(const httplib::Request&, httplib::Response&)> intercept = {})
{
    server.routes().Get("/(rest|mirror)/(.*)", [intercept](const httplib::Request& request,
                                                           httplib::Response& response) {
        if (intercept && intercept(request, response)) {
            return;
        }
        const std::string tail = request.matches[2];
        if (tail == "voltariinterno/receita/P/1") {
            response.set_content(recipeJson(), "application/json");
        } else if (tail == "file/download/APP/a.bin") {
            response.set_content(payload.toStdString(), "application/octet-stream");
        } else {
            response.status = 404;
        }
    });
}

// Short limits, so that a stalled transfer ends within a test; a proxy only where one is set.
TTransportSettings testTransport()
{
    TTransportSettings transport;
    transport.proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    transport.connectTimeout = 2s;
    transport.firstByteTimeout = 1s;
    transport.idleTimeout = 1s;
    transport.minimumBytesPerSecond = 100;
    transport.userAgent = QStringLiteral("transport-test");
    // One try per artefact: what these tests time is a single transfer.
    transport.transferAttempts = 1;
    return transport;
}

class Transport : public testing::Test {
protected:
    void SetUp() override
    {
        fWork = QString::fromStdString(makeTestFolder("transport").string());
        qputenv("VOLTARI_PATH", (fWork + QStringLiteral("/install/boot/shared")).toUtf8());
    }

    // Fetches through one path from a site whose service base is `base`; true when the right
    // bytes arrived.
    bool fetch(Path path, const QString& base, const TTransportSettings& transport) const
    {
        TClientRest client(base, nullptr, transport);
        switch (path) {
        case Path::Recipe: {
            const TReceitaRestResult result =
                client.getReceita(QStringLiteral("P"), QStringLiteral("1"));
            return result.MensagemErroServidor.isEmpty() && result.artefatos.size() == 1 &&
                   result.artefatos[0].sha1 == payloadSha1();
        }
        case Path::SingleFile: {
            const QString target = fWork + QStringLiteral("/single/a.bin");
            QFile::remove(target);
            const bool ended =
                client.GetInetFileStream(QStringLiteral("APP/a.bin"), target, 0, QString());
            return ended && readTestFile(target) == payload;
        }
        case Path::Artefacts: {
            TReceitaRestResult recipe;
            TSQLArtefato artefato;
            artefato.nome = QStringLiteral("a");
            artefato.extensao = QStringLiteral("bin");
            artefato.fileUri = QStringLiteral("APP/a.bin");
            artefato.sha1 = payloadSha1();
            artefato.filesize = static_cast<qint32>(payload.size());
            recipe.artefatos.append(artefato);
            TFileManager manager;
            QFile::remove(manager.getFullFileName(artefato.fileUri));
            return client.downloadFileThread(recipe, manager).failures.isEmpty() &&
                   readTestFile(manager.getFullFileName(artefato.fileUri)) == payload;
        }
        }
        return false;
    }

    QString fWork;
};

QString restBase(const LocalHttpServer& server)
{
    return QString::fromStdString(server.baseUrl()) + QStringLiteral("rest/");
}

class EveryPath : public Transport, public testing::WithParamInterface<Path> {};

std::string pathRowName(const testing::TestParamInfo<Path>& info)
{
    return pathName(info.param);
}

TEST_P(EveryPath, FollowsRedirectsToAnotherPath)
{
    for (const int status : {302, 307}) {
        LocalHttpServer server;
        serveSite(server, [status](const httplib::Request& request, httplib::Response& response) {
            if (request.matches[1] != "rest") {
                return false;
            }
            response.set_redirect("/mirror/" + std::string(request.matches[2]), status);
            response.set_content("<html>moved</html>", "text/html");
            return true;
        });
        server.start();
        EXPECT_TRUE(fetch(GetParam(), restBase(server), testTransport())) << status;
    }
}

TEST_P(EveryPath, FollowsTenRedirectsButNotEleven)
{
    LocalHttpServer server;
    // "/rest/hopN/..." sends to "/rest/hop(N-1)/...", and "/rest/hop0/..." to the mirror.
    server.routes().Get("/rest/hop([0-9]+)/(.*)", [](const httplib::Request& request,
                                                     httplib::Response& response) {
        const int hop = std::stoi(request.matches[1]);
        const std::string tail = request.matches[2];
        response.set_redirect(
            hop == 0 ? "/mirror/" + tail : "/rest/hop" + std::to_string(hop - 1) + "/" + tail, 302);
    });
    serveSite(server);
    server.start();
    const QString site = QString::fromStdString(server.baseUrl());
    EXPECT_TRUE(fetch(GetParam(), site + QStringLiteral("rest/hop9/"), testTransport()));
    EXPECT_FALSE(fetch(GetParam(), site + QStringLiteral("rest/hop10/"), testTransport()));
}

TEST_P(EveryPath, TrustsAPrivateServerOnlyWithItsCaFile)
{
    const TestCertificates certificates = TestCertificates::signedByPrivateCa();
    LocalHttpServer server(certificates.certificate, certificates.key);
    serveSite(server);
    server.start();
    TTransportSettings transport = testTransport();
    EXPECT_FALSE(fetch(GetParam(), restBase(server), transport));
    transport.useCaFile(QString::fromStdString(certificates.ca));
    EXPECT_TRUE(fetch(GetParam(), restBase(server), transport));
}

TEST_P(EveryPath, RefusesARedirectFromHttpsToHttp)
{
    LocalHttpServer plain;
    serveSite(plain);
    plain.start();
    const TestCertificates certificates = TestCertificates::signedByPrivateCa();
    LocalHttpServer secure(certificates.certificate, certificates.key);
    const std::string plainSite = plain.baseUrl();
    serveSite(secure, [plainSite](const httplib::Request& request, httplib::Response& response) {
        response.set_redirect(plainSite + "mirror/" + std::string(request.matches[2]), 302);
        return true;
    });
    secure.start();
    TTransportSettings transport = testTransport();
    transport.useCaFile(QString::fromStdString(certificates.ca));
    EXPECT_FALSE(fetch(GetParam(), restBase(secure), transport));
    EXPECT_EQ(plain.requestCount(), 0);
}

// A socket that takes connections and never answers.
class SilentListener final {
public:
    SilentListener() { fServer.listen(QHostAddress::LocalHost); }

    int port() const { return fServer.serverPort(); }

private:
    QTcpServer fServer;
};

// Sends the artefact the way a failing server does: `stallAfter` bytes then nothing, or one
// byte a second. Gives up after half a minute, long after every limit of the test.
void serveSlowly(LocalHttpServer& server, bool trickle)
{
    serveSite(server, [trickle](const httplib::Request& request, httplib::Response& response) {
        if (request.matches[2] != "file/download/APP/a.bin" &&
            request.matches[2] != "voltariinterno/receita/P/1") {
            return false;
        }
        const std::string body =
            request.matches[2] == "file/download/APP/a.bin" ? payload.toStdString() : recipeJson();
        response.set_content_provider(
            body.size(), "application/octet-stream",
            [body, trickle](size_t offset, size_t, httplib::DataSink& sink) {
                const size_t first = trickle ? 1 : body.size() / 2;
                if (offset == 0) {
                    sink.write(body.data(), first);
                    return true;
                }
                for (int second = 0; second < 30 && sink.is_writable(); ++second) {
                    std::this_thread::sleep_for(1s);
                    if (trickle && !sink.write(body.data() + offset, 1)) {
                        return false;
                    }
                    if (trickle) {
                        return true;
                    }
                }
                return false;
            });
        return true;
    });
}

TEST_P(EveryPath, AStalledServerEndsTheTransferWithinItsLimits)
{
    const TTransportSettings transport = testTransport();
    const auto endsUnsuccessfully = [&](const QString& base, const char* what) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(fetch(GetParam(), base, transport)) << what;
        // Generous: the limits are one or two seconds.
        EXPECT_LT(clock.elapsed(), 15000) << what;
    };

    const SilentListener silent;
    endsUnsuccessfully(QStringLiteral("http://127.0.0.1:%1/rest/").arg(silent.port()),
                       "accepts and never answers");

    LocalHttpServer halfway;
    serveSlowly(halfway, false);
    halfway.start();
    endsUnsuccessfully(restBase(halfway), "stops mid-body");

    LocalHttpServer trickling;
    serveSlowly(trickling, true);
    trickling.start();
    endsUnsuccessfully(restBase(trickling), "trickles a byte a second");
}

// tinyproxy as a private process on 127.0.0.1, with basic authentication when given a user.
class LoopbackProxy final {
public:
    explicit LoopbackProxy(const std::string& user = {}, const std::string& password = {})
        : fPort(closedLocalPort())
    {
        const QString folder = QString::fromStdString(makeTestFolder("proxy").string());
        fLog = folder + QStringLiteral("/tinyproxy.log");
        QString config = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                                        "Allow 127.0.0.1\nLogLevel Info\nLogFile \"%2\"\n")
                             .arg(fPort)
                             .arg(fLog);
        if (!user.empty()) {
            config += QStringLiteral("BasicAuth %1 %2\n")
                          .arg(QString::fromStdString(user), QString::fromStdString(password));
        }
        const QString configFile = folder + QStringLiteral("/tinyproxy.conf");
        writeTestFile(configFile, config.toUtf8());
        fProcess.setProcessChannelMode(QProcess::ForwardedChannels);
        fProcess.start(QStringLiteral("tinyproxy"),
                       {QStringLiteral("-d"), QStringLiteral("-c"), configFile});
        if (!fProcess.waitForStarted(5000)) {
            throw std::runtime_error("tinyproxy did not start");
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(fPort));
            if (probe.waitForConnected(100)) {
                return;
            }
            std::this_thread::sleep_for(50ms);
        }
        throw std::runtime_error("tinyproxy does not listen");
    }

    ~LoopbackProxy()
    {
        fProcess.terminate();
        if (!fProcess.waitForFinished(5000)) {
            fProcess.kill();
            fProcess.waitForFinished(5000);
        }
    }
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    int port() const { return fPort; }
    QByteArray log() const { return readTestFile(fLog); }

private:
    int fPort;
    QString fLog;
    QProcess fProcess;
};

TEST_P(EveryPath, GoesThroughAnExplicitProxyWithItsCredentials)
{
    LocalHttpServer server;
    std::mutex viaLock;
    std::vector<std::string> vias;
    serveSite(server, [&](const httplib::Request& request, httplib::Response&) {
        const std::lock_guard lock(viaLock);
        vias.push_back(request.get_header_value("Via"));
        return false;
    });
    server.start();

    const LoopbackProxy open;
    TTransportSettings transport = testTransport();
    transport.proxy =
        TTransportSettings::proxyFromUrl(QStringLiteral("http://127.0.0.1:%1").arg(open.port()));
    EXPECT_TRUE(fetch(GetParam(), restBase(server), transport));
    {
        const std::lock_guard lock(viaLock);
        ASSERT_FALSE(vias.empty());
        EXPECT_NE(vias.back().find("tinyproxy"), std::string::npos) << vias.back();
        vias.clear();
    }

    const LoopbackProxy guarded("alice", "s3cret");
    transport.proxy = TTransportSettings::proxyFromUrl(
        QStringLiteral("http://alice:s3cret@127.0.0.1:%1/").arg(guarded.port()));
    EXPECT_TRUE(fetch(GetParam(), restBase(server), transport));
    transport.proxy =
        TTransportSettings::proxyFromUrl(QStringLiteral("http://127.0.0.1:%1").arg(guarded.port()));
    EXPECT_FALSE(fetch(GetParam(), restBase(server), transport));
    const std::lock_guard lock(viaLock);
    ASSERT_FALSE(vias.empty());
    EXPECT_NE(vias.back().find("tinyproxy"), std::string::npos) << vias.back();
}

INSTANTIATE_TEST_SUITE_P(Paths, EveryPath,
                         testing::Values(Path::Recipe, Path::SingleFile, Path::Artefacts),
                         pathRowName);

struct ProxyAddressCase {
    const char* name;
    QString address;
    QNetworkProxy::ProxyType type;
    QString host;
    quint16 port;
    QString user;
    QString password;
};

class ProxyAddress : public testing::TestWithParam<ProxyAddressCase> {};

TEST_P(ProxyAddress, IsReadAsTheProxyItNames)
{
    const ProxyAddressCase& row = GetParam();
    const QNetworkProxy proxy = TTransportSettings::proxyFromUrl(row.address);
    EXPECT_EQ(proxy.type(), row.type);
    EXPECT_EQ(proxy.hostName(), row.host);
    EXPECT_EQ(proxy.port(), row.port);
    EXPECT_EQ(proxy.user(), row.user);
    EXPECT_EQ(proxy.password(), row.password);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyAddress,
    testing::Values(ProxyAddressCase{"EmptyMeansTheSystemsProxy", QString(),
                                     QNetworkProxy::DefaultProxy, QString(), 0, QString(),
                                     QString()},
                    ProxyAddressCase{"Http", QStringLiteral("http://10.1.2.3:3128"),
                                     QNetworkProxy::HttpProxy, QStringLiteral("10.1.2.3"), 3128,
                                     QString(), QString()},
                    ProxyAddressCase{"HttpWithCredentials",
                                     QStringLiteral(" HTTP://ana%40corp:p%40ss:w@10.1.2.3:8080/ "),
                                     QNetworkProxy::HttpProxy, QStringLiteral("10.1.2.3"), 8080,
                                     QStringLiteral("ana@corp"), QStringLiteral("p@ss:w")},
                    ProxyAddressCase{"Socks5", QStringLiteral("socks5://u:p@10.1.2.3:1080"),
                                     QNetworkProxy::Socks5Proxy, QStringLiteral("10.1.2.3"), 1080,
                                     QStringLiteral("u"), QStringLiteral("p")}),
    [](const testing::TestParamInfo<ProxyAddressCase>& info) { return info.param.name; });

TEST(ProxyAddressError, IsRaisedWithoutThePassword)
{
    for (const QString& address :
         {QStringLiteral("ftp://u:secretword@10.1.2.3:21"),
          QStringLiteral("http://u:secretword@10.1.2.3"), QStringLiteral("10.1.2.3:3128"),
          QStringLiteral("http://u:secretword@10.1.2.3:3128/path")}) {
        try {
            TTransportSettings::proxyFromUrl(address);
            ADD_FAILURE() << address.toStdString() << " was accepted";
        } catch (const ETransportSettingsError& error) {
            EXPECT_EQ(std::string(error.what()).find("secretword"), std::string::npos)
                << error.what();
        }
    }
}

TEST(TransportFromSettings, TakesTheProxyAndCaFileAndFailsLoudlyOnAnUnusableCaFile)
{
    const QString folder = QString::fromStdString(makeTestFolder("settings").string());
    qputenv("VOLTARI_PROXY_URL", "http://bob:pw@10.9.8.7:3128");
    TTransportSettings transport = TTransportSettings::fromSettings();
    EXPECT_EQ(transport.proxy.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(transport.proxy.hostName(), QStringLiteral("10.9.8.7"));
    EXPECT_EQ(transport.proxy.user(), QStringLiteral("bob"));
    EXPECT_EQ(transport.proxy.password(), QStringLiteral("pw"));
    EXPECT_EQ(transport.proxyFor(QUrl(QStringLiteral("http://127.0.0.1:1/"))).hostName(),
              QStringLiteral("10.9.8.7"));
    EXPECT_EQ(transport.connectTimeout, 30s);
    EXPECT_EQ(transport.idleTimeout, 60s);
    EXPECT_EQ(transport.maximumRedirects, 10);

    writeTestFile(folder + QStringLiteral("/not-a-certificate.pem"), "no certificate here");
    for (const QString& caFile : {folder + QStringLiteral("/not-a-certificate.pem"),
                                  folder + QStringLiteral("/missing.pem")}) {
        qputenv("VOLTARI_CA_FILE", caFile.toUtf8());
        EXPECT_THROW(TTransportSettings::fromSettings(), ETransportSettingsError)
            << caFile.toStdString();
        EXPECT_THROW(TClientRest(QStringLiteral("http://127.0.0.1:8180/rest/")),
                     ETransportSettingsError);
    }
}

TEST(TransportFromSettings, WithoutAnExplicitProxyAsksTheSystemsProxyPerAddress)
{
    qputenv("http_proxy", "http://carl:pw@10.9.8.7:3128");
    qunsetenv("no_proxy");
    const TTransportSettings transport = TTransportSettings::fromSettings();
    EXPECT_EQ(transport.proxy.type(), QNetworkProxy::DefaultProxy);
    // Documentation addresses: asking never sends anything anywhere.
    const QNetworkProxy proxied =
        transport.proxyFor(QUrl(QStringLiteral("http://192.0.2.7:8180/")));
    EXPECT_EQ(proxied.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxied.hostName(), QStringLiteral("10.9.8.7"));
    EXPECT_EQ(proxied.port(), 3128);
    EXPECT_EQ(proxied.user(), QStringLiteral("carl"));
    EXPECT_EQ(transport.proxyFor(QUrl(QStringLiteral("http://127.0.0.1:8180/"))).type(),
              QNetworkProxy::NoProxy);
}

} // namespace
