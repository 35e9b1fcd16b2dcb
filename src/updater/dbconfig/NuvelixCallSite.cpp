/*
 * Reads a schema's service URL from the database, derives the application's address from it and
 * probes that address, giving one of three answers: no product, online or offline. callNuvelix
 * takes these steps in order and stops at the first that yields nothing; only the online answer
 * sends the user to the application, the other two to the product page. callUrl stands apart: it
 * opens an address and notes it in a log that is created on first use.
 */
#include "NuvelixCallSite.h"

#include "WebBrowser.h"
#include "distribution/BlockingRequest.h"
#include "records/VoltariConnectionFactory.h"
#include "records/VoltariSettings.h"

#include <QDateTime>
#include <QUrl>

TNuvelixCallSite::TNuvelixCallSite(TTransportSettings transport)
    : fTransport(std::move(transport))
{
    // Replaces whatever agent name the caller's transport carried; its other settings stay.
    fTransport.userAgent = QStringLiteral("Nuvelix");
}

TNuvelixCallSite::~TNuvelixCallSite() = default;

TUrlResponse TNuvelixCallSite::callNuvelix(const QString& Schema, const QString& LogonDatabase)
{
    fOracleApi.logOn(LogonDatabase);
    // Asked first because getAppUrlNuvelix selects from this very table and would raise if it were
    // absent, whereas here its absence is an ordinary "no product".
    if (!fOracleApi.solvaneConfigShemaExists(Schema)) {
        return TUrlResponse(TTipoResposta::trSemProduto, TVoltariSettings::productPageUrl(),
                            QString(), QDateTime::currentDateTime());
    }
    // This logs on a second time within the call, since getAppUrlNuvelix starts each time with a
    // fresh logon.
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
    // Unlike the "no product" answers, this one still carries the service URL, so the caller can
    // tell which service did not answer.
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

// The list is created once and then kept, so the reference stays good for as long as this object
// lives.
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
    const int status = TBlockingRequest(fTransport).getStatus(QNetworkRequest(QUrl(url)));
    // 401: the application is there and asks for a login.
    return status == 200 || status == 401;
}
