/*
 * Builds the transport values from the settings and turns them into proxies, requests, time limits
 * and retry pauses. fromSettings fills the agent name, the certificates and the proxy, and throws
 * if the CA file or proxy address cannot be used. Afterwards proxyFor and request are asked per
 * URL, while artefactTimeLimit and retryDelay compute from the limits held in the same object.
 */
#include "TransportSettings.h"

#include "VoltariSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <cmath>

QString programUserAgent()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

TTransportSettings TTransportSettings::fromSettings()
{
    TTransportSettings settings;
    settings.userAgent = programUserAgent();
    settings.useCaFile(TVoltariSettings::caCertificateFile());
    settings.proxy = proxyFromUrl(TVoltariSettings::proxyUrl());
    // The separately kept password is read only when the address names a user without one, so a
    // password in the address takes precedence.
    if (!settings.proxy.user().isEmpty() && settings.proxy.password().isEmpty()) {
        settings.proxy.setPassword(TVoltariSettings::proxyPassword());
    }
    return settings;
}

void TTransportSettings::useCaFile(const QString& file)
{
    caFile = file;
    // Cleared before reading, so certificates of an earlier file never remain, neither for an
    // empty name nor when the new file makes this throw.
    caCertificates.clear();
    if (file.isEmpty()) {
        return;
    }
    caCertificates = QSslCertificate::fromPath(file, QSsl::Pem);
    if (caCertificates.isEmpty()) {
        throw ETransportSettingsError(
            QStringLiteral("El archivo de certificados CA no se puede usar: %1")
                .arg(file)
                .toStdString());
    }
}

QNetworkProxy TTransportSettings::proxyFromUrl(const QString& address)
{
    if (address.trimmed().isEmpty()) {
        return QNetworkProxy(QNetworkProxy::DefaultProxy);
    }
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // DefaultProxy doubles as the mark for an unsupported scheme, which the check below refuses.
    QNetworkProxy::ProxyType type = QNetworkProxy::DefaultProxy;
    if (scheme == QStringLiteral("http")) {
        type = QNetworkProxy::HttpProxy;
    } else if (scheme == QStringLiteral("socks5") || scheme == QStringLiteral("socks5h")) {
        type = QNetworkProxy::Socks5Proxy;
    }
    if (!url.isValid() || type == QNetworkProxy::DefaultProxy || url.host().isEmpty() ||
        url.port() <= 0 || !(url.path().isEmpty() || url.path() == QStringLiteral("/"))) {
        throw ETransportSettingsError(QStringLiteral("La dirección del proxy no es válida: %1")
                                          .arg(url.toDisplayString(QUrl::RemovePassword))
                                          .toStdString());
    }
    return QNetworkProxy(type, url.host(), static_cast<quint16>(url.port()), url.userName(),
                         url.password());
}

QNetworkProxy TTransportSettings::proxyFor(const QUrl& url) const
{
    if (proxy.type() != QNetworkProxy::DefaultProxy) {
        return proxy;
    }
    // As Qt's own proxy query: the system's proxy never carries a request to this machine.
    const QString host = url.host();
    // A host name that is not an IP literal makes a null QHostAddress, which is not loopback, so
    // names other than "localhost" go on to the system query.
    if (host == QStringLiteral("localhost") || QHostAddress(host).isLoopback()) {
        return QNetworkProxy(QNetworkProxy::NoProxy);
    }
    // Qt lists the system's proxies in order of preference. Only the first is used; the others are
    // not tried as a fallback.
    const QList<QNetworkProxy> system =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    return system.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : system.first();
}

QNetworkRequest TTransportSettings::request(const QUrl& url) const
{
    QNetworkRequest result(url);
    result.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    result.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                        QNetworkRequest::NoLessSafeRedirectPolicy);
    result.setMaximumRedirectsAllowed(maximumRedirects);
    // The certificates are added to the default configuration's list and do not replace it.
    // Without extra ones the request keeps Qt's default TLS settings.
    if (!caCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(caCertificates);
        result.setSslConfiguration(tls);
    }
    return result;
}

std::chrono::milliseconds TTransportSettings::artefactTimeLimit(qint64 size) const
{
    // In floating point, so that no size a recipe may state overflows; a limit of thirty
    // years is no limit anyway.
    constexpr double longest = 1e12;
    // A negative size counts as 0, and a rate below 1 as 1, which avoids a division by zero. With
    // the default rate, 1048576 bytes give 1048576 * 1000 / 16384 = 64000 ms, and the allowance of
    // 120000 ms makes 184000 ms in all.
    const double milliseconds = static_cast<double>(qMax<qint64>(0, size)) * 1000.0 /
                                static_cast<double>(qMax<qint64>(1, artefactBytesPerSecond));
    return artefactTimeAllowance +
           std::chrono::milliseconds(static_cast<qint64>(qMin(milliseconds, longest)));
}

std::chrono::milliseconds TTransportSettings::retryDelay(int attempt,
                                                         std::chrono::seconds retryAfter) const
{
    // With the default first delay, attempt 1 gives 1000 ms and attempt 3 gives 1000 * 2^2 = 4000
    // ms. The random factor runs from 0.75 to just under 1.25, so attempt 3 waits between 3000 and
    // 5000 ms.
    const double doubled = static_cast<double>(firstRetryDelay.count()) *
                           std::pow(2.0, static_cast<double>(qMax(0, attempt - 1)));
    const double jittered = doubled * (0.75 + 0.5 * QRandomGenerator::global()->generateDouble());
    const double asked = static_cast<double>(std::chrono::milliseconds(retryAfter).count());
    // The maximum is applied last, so it also caps the server's wish: with the defaults, a
    // Retry-After of 10 s after attempt 1 gives 10000 ms, one of 120 s gives 30000 ms.
    return std::chrono::milliseconds(static_cast<qint64>(
        qMin(qMax(jittered, asked), static_cast<double>(maximumRetryDelay.count()))));
}
