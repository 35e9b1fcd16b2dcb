#include "NuvelixCallSite.h"

#include "VoltariConnectionFactory.h"
#include "VoltariSettings.h"
#include "WebBrowser.h"
#include "distribution/BlockingRequest.h"
#include "distribution/NetworkSettings.h"

#include <QDateTime>
#include <QUrl>

namespace {

// Enough for a login page behind a load balancer; a loop ends here.
constexpr int maximumRedirects = 10;

} // namespace

TNuvelixCallSite::TNuvelixCallSite() = default;

TNuvelixCallSite::~TNuvelixCallSite() = default;

TUrlResponse TNuvelixCallSite::callNuvelix(const QString& Schema, const QString& LogonDatabase)
{
    fOracleApi.logOn(LogonDatabase);
    if (!fOracleApi.solvaneConfigShemaExists(Schema)) {
        return TUrlResponse(TTipoResposta::trSemProduto, TVoltariSettings::productPageUrl(),
                            QString(), QDateTime::currentDateTime());
    }
    const QString serviceUrl = fOracleApi.getAppUrlNuvelix(Schema, LogonDatabase);
    if (serviceUrl.isEmpty()) {
        return TUrlResponse(TTipoResposta::trSemProduto, TVoltariSettings::productPageUrl(),
                            QString(), QDateTime::currentDateTime());
    }
    const QString applicationUrl = TVoltariConnectionFactory::getUrlNuvelix(serviceUrl);
    if (isSiteOnLine(applicationUrl)) {
        return TUrlResponse(TTipoResposta::trComProdutoOnLine, applicationUrl, serviceUrl,
                            QDateTime::currentDateTime());
    }
    return TUrlResponse(TTipoResposta::trComProdutoOffLine, TVoltariSettings::productPageUrl(),
                        serviceUrl, QDateTime::currentDateTime());
}

bool TNuvelixCallSite::isNuvelixExists(const QString& Schema, const QString& LogonDatabase)
{
    return !fOracleApi.getAppUrlNuvelix(Schema, LogonDatabase).isEmpty();
}

void TNuvelixCallSite::callUrl(const QString& siteUrl)
{
    LogExecution().append(QStringLiteral("callUrl ") + siteUrl);
    QString address = siteUrl;
    address.replace(u'"', QStringLiteral("%22"));
    if (!TWebBrowser::open(QUrl(address))) {
        LogExecution().append(
            QStringLiteral("callUrl: no es una dirección http o https, no se abre: ") + address);
    }
}

QStringList& TNuvelixCallSite::LogExecution()
{
    if (!fLog) {
        fLog = std::make_unique<QStringList>();
    }
    return *fLog;
}

bool TNuvelixCallSite::isSiteOnLine(const QString& url) const
{
    // The address always carries "host:port"; with the port left empty there is nothing to
    // connect to (the network layer would quietly take the scheme's default instead).
    if (TVoltariConnectionFactory::getPortFromUrl(url).isEmpty()) {
        return false;
    }
    QNetworkRequest request = serviceRequest(QUrl(url));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Nuvelix"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    const int status = TBlockingRequest().getStatus(request);
    // 401: the application is there and asks for a login.
    return status == 200 || status == 401;
}
