#include "HttpSession.h"

#include "CurlLibrary.h"

#include <QSslConfiguration>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

// Large reads keep the cost per byte low for big artefacts.
constexpr long receiveBufferSize = 512 * 1024;

const TCurlLibrary& api()
{
    return TCurlLibrary::instance();
}

struct Delivery {
    CURL* curl;
    const THttpReceiver& receiver;
    bool begun = false;
};

bool successful(long status)
{
    return status >= 200 && status < 300;
}

QByteArray headerValue(CURL* curl, const char* name)
{
    curl_header* header = nullptr;
    if (api().header(curl, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK) {
        return QByteArray();
    }
    return QByteArray(header->value).trimmed();
}

// A weak ETag does not promise the same bytes, so it cannot stand for a part of the file.
QByteArray validatorOf(CURL* curl)
{
    const QByteArray tag = headerValue(curl, "ETag");
    if (!tag.isEmpty() && !tag.startsWith("W/")) {
        return tag;
    }
    return headerValue(curl, "Last-Modified");
}

// Where the body of the answer belongs in the file: "Content-Range: bytes FIRST-LAST/SIZE" for
// a part, the start otherwise; -1 when a part does not say.
qint64 bodyOffset(CURL* curl, long status)
{
    if (status != 206) {
        return 0;
    }
    const QByteArray range = headerValue(curl, "Content-Range");
    bool ok = false;
    const qint64 first = range.startsWith("bytes ")
                             ? range.mid(6, range.indexOf('-') - 6).trimmed().toLongLong(&ok)
                             : -1;
    return ok ? first : -1;
}

// Only a successful answer's body is the file: an error page is read and dropped.
size_t deliver(char* data, size_t size, size_t count, void* delivery)
{
    const size_t bytes = size * count;
    auto& to = *static_cast<Delivery*>(delivery);
    long status = 0;
    api().getinfo(to.curl, CURLINFO_RESPONSE_CODE, &status);
    if (!successful(status)) {
        return bytes;
    }
    if (!to.begun) {
        to.begun = true;
        if (!to.receiver.begin(bodyOffset(to.curl, status), validatorOf(to.curl))) {
            return 0;
        }
    }
    return to.receiver.receive(data, bytes) ? bytes : 0;
}

bool passingFailure(CURLcode code, long status)
{
    switch (code) {
    case CURLE_OK:
        return status == 408 || status == 429 || status == 500 || status == 502 || status == 503 ||
               status == 504;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_OPERATION_TIMEDOUT:
        return true;
    default:
        return false;
    }
}

// Adds the configured CA file to the certificates the TLS context already trusts; a file that
// gives none fails the transfer.
CURLcode addCaFile(CURL*, void* context, void* caFile)
{
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    const auto& file = *static_cast<const std::string*>(caFile);
    return X509_STORE_load_locations(store, file.c_str(), nullptr) == 1 ? CURLE_OK
                                                                        : CURLE_SSL_CACERT_BADFILE;
}

// Where curl's TLS has no OpenSSL context to add to (Windows' own TLS, Schannel), it takes a
// bundle instead, which then stands in place of the system's certificates: the bundle holds the
// system's and the configured ones, so that the configured ones come besides the system's as
// they do for Qt's requests.
QByteArray trustedBundle(const QList<QSslCertificate>& added)
{
    QByteArray bundle;
    for (const QSslCertificate& certificate : QSslConfiguration::systemCaCertificates()) {
        bundle += certificate.toPem();
    }
    for (const QSslCertificate& certificate : added) {
        bundle += certificate.toPem();
    }
    return bundle;
}

struct FirstByteWatch {
    CURL* curl;
    curl_off_t limitMicroseconds;
};

// libcurl has no limit of its own between the request sent and the answer's first byte.
int watchFirstByte(void* watch, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto& first = *static_cast<const FirstByteWatch*>(watch);
    curl_off_t sent = 0;
    curl_off_t answered = 0;
    curl_off_t now = 0;
    api().getinfo(first.curl, CURLINFO_PRETRANSFER_TIME_T, &sent);
    api().getinfo(first.curl, CURLINFO_STARTTRANSFER_TIME_T, &answered);
    api().getinfo(first.curl, CURLINFO_TOTAL_TIME_T, &now);
    return sent > 0 && answered == 0 && now - sent > first.limitMicroseconds ? 1 : 0;
}

std::string proxyAddress(const QNetworkProxy& proxy)
{
    switch (proxy.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
        return QStringLiteral("http://%1:%2").arg(proxy.hostName()).arg(proxy.port()).toStdString();
    case QNetworkProxy::Socks5Proxy:
        // The proxy resolves the server's name, as Qt's SOCKS5 proxy does.
        return QStringLiteral("socks5h://%1:%2")
            .arg(proxy.hostName())
            .arg(proxy.port())
            .toStdString();
    default:
        // An empty proxy also keeps curl from taking one from the environment.
        return std::string();
    }
}

long seconds(std::chrono::milliseconds duration)
{
    return static_cast<long>(qMax<qint64>(1, (duration.count() + 999) / 1000));
}

} // namespace

THttpSession::THttpSession(const TTransportSettings& transport)
    : fTransport(transport)
    , fUserAgent(transport.userAgent.toStdString())
    , fCaFile(transport.caFile.toLocal8Bit().toStdString())
{
    fHandle = api().init();
    if (fHandle == nullptr) {
        throw std::bad_alloc();
    }
    CURL* curl = static_cast<CURL*>(fHandle);
    api().setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api().setopt(curl, CURLOPT_USERAGENT, fUserAgent.c_str());
    api().setopt(curl, CURLOPT_BUFFERSIZE, receiveBufferSize);
    api().setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                 static_cast<long>(transport.connectTimeout.count()));
    api().setopt(curl, CURLOPT_LOW_SPEED_LIMIT,
                 static_cast<long>(qMax<qint64>(1, transport.minimumBytesPerSecond)));
    api().setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds(transport.idleTimeout));
    api().setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    api().setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(transport.maximumRedirects));
    api().setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    api().setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    api().setopt(curl, CURLOPT_WRITEFUNCTION, &deliver);
    api().setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    if (!fCaFile.empty()) {
        if (api().setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &addCaFile) == CURLE_OK) {
            api().setopt(curl, CURLOPT_SSL_CTX_DATA, &fCaFile);
        } else {
            fCaBundle = trustedBundle(transport.caCertificates);
            curl_blob bundle{fCaBundle.data(), static_cast<size_t>(fCaBundle.size()),
                             CURL_BLOB_NOCOPY};
            api().setopt(curl, CURLOPT_CAINFO_BLOB, &bundle);
        }
    }
}

THttpSession::~THttpSession()
{
    api().cleanup(static_cast<CURL*>(fHandle));
}

THttpResult THttpSession::get(const QUrl& url, const THttpContinuation& continuation,
                              const THttpReceiver& receiver, std::chrono::milliseconds timeLimit)
{
    CURL* curl = static_cast<CURL*>(fHandle);
    const QByteArray address = url.toEncoded();
    api().setopt(curl, CURLOPT_URL, address.constData());
    // A long holds 32 bits on Windows: about 24 days, longer than any download may take.
    api().setopt(curl, CURLOPT_TIMEOUT_MS,
                 static_cast<long>(std::clamp<qint64>(timeLimit.count(), 0,
                                                      std::numeric_limits<std::int32_t>::max())));
    // A redirect may go from http to https, never from https back to http.
    api().setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR,
                 url.scheme() == QStringLiteral("https") ? "https" : "http,https");

    const QNetworkProxy proxy = fTransport.proxyFor(url);
    fProxy = proxyAddress(proxy);
    fProxyUser = proxy.user().toStdString();
    fProxyPassword = proxy.password().toStdString();
    api().setopt(curl, CURLOPT_PROXY, fProxy.c_str());
    api().setopt(curl, CURLOPT_PROXYUSERNAME, fProxy.empty() ? nullptr : fProxyUser.c_str());
    api().setopt(curl, CURLOPT_PROXYPASSWORD, fProxy.empty() ? nullptr : fProxyPassword.c_str());

    FirstByteWatch firstByte{
        curl,
        static_cast<curl_off_t>(std::chrono::microseconds(fTransport.firstByteTimeout).count())};
    api().setopt(curl, CURLOPT_XFERINFOFUNCTION, &watchFirstByte);
    api().setopt(curl, CURLOPT_XFERINFODATA, &firstByte);
    api().setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // The rest of the file, as long as it is still the file the validator names.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr,
                                                                        api().slistFreeAll);
    if (continuation.from > 0) {
        fRange = std::to_string(continuation.from) + '-';
        headers.reset(
            api().slistAppend(nullptr, ("If-Range: " + continuation.validator).constData()));
    }
    api().setopt(curl, CURLOPT_RANGE, continuation.from > 0 ? fRange.c_str() : nullptr);
    api().setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    Delivery delivery{curl, receiver};
    api().setopt(curl, CURLOPT_WRITEDATA, &delivery);
    const CURLcode code = api().perform(curl);
    api().setopt(curl, CURLOPT_HTTPHEADER, nullptr);

    long status = 0;
    api().getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t retryAfter = 0;
    api().getinfo(curl, CURLINFO_RETRY_AFTER, &retryAfter);
    THttpResult result;
    result.complete = code == CURLE_OK && successful(status);
    result.transient = !result.complete && passingFailure(code, status);
    result.retryAfter = std::chrono::seconds(qMax<curl_off_t>(0, retryAfter));
    return result;
}
