#include "HttpSession.h"

#include "NetworkSettings.h"
#include "dbconfig/VoltariSettings.h"

#include <QNetworkProxyFactory>
#include <curl/curl.h>
#include <mutex>
#include <new>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

constexpr long connectTimeoutSeconds = 60;
constexpr long idleTimeoutSeconds = 30;
// Large reads keep the cost per byte low for big artefacts.
constexpr long receiveBufferSize = 512 * 1024;

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t deliver(char* data, size_t size, size_t count, void* receiver)
{
    const size_t bytes = size * count;
    const auto& receive = *static_cast<const std::function<bool(const char*, size_t)>*>(receiver);
    return receive(data, bytes) ? bytes : 0;
}

// Adds the configured CA file to the certificates the TLS context already trusts.
CURLcode addCaFile(CURL*, void* context, void* caFile)
{
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    const auto& file = *static_cast<const std::string*>(caFile);
    return X509_STORE_load_locations(store, file.c_str(), nullptr) == 1 ? CURLE_OK
                                                                        : CURLE_SSL_CACERT_BADFILE;
}

} // namespace

THttpSession::THttpSession()
    : fUserAgent(userAgent().toStdString())
    , fCaFile(TVoltariSettings::caCertificateFile().toLocal8Bit().toStdString())
{
    initialiseOnce();
    fHandle = curl_easy_init();
    if (fHandle == nullptr) {
        throw std::bad_alloc();
    }
    CURL* curl = static_cast<CURL*>(fHandle);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, fUserAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, receiveBufferSize);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, idleTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &deliver);
    if (!fCaFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &addCaFile);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &fCaFile);
    }
}

THttpSession::~THttpSession()
{
    curl_easy_cleanup(static_cast<CURL*>(fHandle));
}

bool THttpSession::get(const QUrl& url, const std::function<bool(const char*, size_t)>& receive)
{
    CURL* curl = static_cast<CURL*>(fHandle);
    const QByteArray address = url.toEncoded();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    // The application's proxy, as for every other request; an empty one also keeps curl from
    // taking one from the environment.
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    QByteArray proxy;
    if (!proxies.isEmpty() && proxies.first().type() == QNetworkProxy::HttpProxy) {
        proxy = QStringLiteral("http://%1:%2")
                    .arg(proxies.first().hostName())
                    .arg(proxies.first().port())
                    .toUtf8();
    }
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receive);
    return curl_easy_perform(curl) == CURLE_OK;
}
