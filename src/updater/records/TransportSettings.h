#pragma once

#include <QList>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <chrono>
#include <stdexcept>

// A transport setting that cannot be used (a CA file without certificates, a proxy address
// that does not parse). Raised when the settings are read, so that no request quietly goes
// out without it. The message never holds a password.
class ETransportSettingsError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the updater's requests travel, one value handed to every transfer path (the recipe, the
// single-file download, the bulk artefact downloads, the e-invoicing probe). Every path
// applies all of it.
struct TTransportSettings {
    // Certificates trusted besides the system's, read from `caFile` (empty: none).
    QString caFile;
    QList<QSslCertificate> caCertificates;
    // DefaultProxy stands for the system's proxy settings, asked per address.
    QNetworkProxy proxy{QNetworkProxy::DefaultProxy};
    // Until the connection (TLS included) is made and the request sent.
    std::chrono::milliseconds connectTimeout{30000};
    // From the request sent until the answer begins.
    std::chrono::milliseconds firstByteTimeout{60000};
    // Once the answer began, a transfer that receives less than `minimumBytesPerSecond` on
    // average over this long has stalled (a server that trickles counts as stalled too).
    std::chrono::milliseconds idleTimeout{60000};
    qint64 minimumBytesPerSecond = 128;
    // An artefact's whole download, every try and the pauses between them included, ends once
    // it took the time its recipe size needs at `artefactBytesPerSecond` plus
    // `artefactTimeAllowance`, however steadily its bytes arrive.
    qint64 artefactBytesPerSecond = 16 * 1024;
    std::chrono::milliseconds artefactTimeAllowance{120000};
    // Redirects followed per request; one from https to http is always refused.
    int maximumRedirects = 10;
    // An artefact whose transfer fails for a passing reason (see THttpResult::transient) is
    // tried this many times in all. The pauses between tries double from the first, vary by a
    // quarter either way so that many workstations do not return at the same moment, follow a
    // longer Retry-After of the server, and never exceed the maximum.
    int transferAttempts = 4;
    std::chrono::milliseconds firstRetryDelay{1000};
    std::chrono::milliseconds maximumRetryDelay{30000};
    QString userAgent;

    // From the settings (CA file, proxy address and password); raises ETransportSettingsError.
    static TTransportSettings fromSettings();

    // Reads the PEM certificates of `file`; raises ETransportSettingsError when it holds none.
    void useCaFile(const QString& file);
    // "http://[user[:password]@]host:port" or "socks5://..."; empty for the system's proxy.
    // Raises ETransportSettingsError for anything else.
    static QNetworkProxy proxyFromUrl(const QString& address);

    // The proxy that carries a request to `url`: the explicit one, else the system's choice.
    QNetworkProxy proxyFor(const QUrl& url) const;
    // A request to `url` with the agent name, the trusted certificates and the redirect policy.
    QNetworkRequest request(const QUrl& url) const;
    // The time an artefact of `size` bytes may take in all (see artefactBytesPerSecond).
    std::chrono::milliseconds artefactTimeLimit(qint64 size) const;
    // The pause before try `attempt` + 1, after try `attempt` failed.
    std::chrono::milliseconds retryDelay(int attempt, std::chrono::seconds retryAfter) const;
};

// The updater's agent name: the running program's file name.
QString programUserAgent();
