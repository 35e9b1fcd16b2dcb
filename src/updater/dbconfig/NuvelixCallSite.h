#pragma once

#include "OracleApi.h"
#include "distribution/UrlResponse.h"
#include "records/TransportSettings.h"

#include <QString>
#include <QStringList>
#include <memory>

// Finds the e-invoicing web application of a schema, tells whether it answers, and opens it,
// or the product's public page, in the user's browser. Works on the user-interface thread,
// with a database session of its own.
class TNuvelixCallSite final {
public:
    // The status probe travels through `transport`, under the agent name "Nuvelix".
    explicit TNuvelixCallSite(TTransportSettings transport = TTransportSettings::fromSettings());
    ~TNuvelixCallSite();
    Q_DISABLE_COPY_MOVE(TNuvelixCallSite)

    // The application's address when it answers, else the product page. A failed logon is
    // shown to the user, and the error of the disconnected session that follows is raised
    // (EOracleError).
    TUrlResponse callNuvelix(const QString& Schema, const QString& LogonDatabase);
    // Whether the schema names a service URL for the product. Raises EOracleError, also for a
    // schema without the configuration table.
    bool isNuvelixExists(const QString& Schema, const QString& LogonDatabase);
    // Opens a web address in the browser, double quotes written as "%22"; anything else is
    // logged and left unopened.
    void callUrl(const QString& siteUrl);
    QStringList& LogExecution();

private:
    // 200 or 401 at the address, after redirects.
    bool isSiteOnLine(const QString& url) const;

    TTransportSettings fTransport;
    TOracleApi fOracleApi;
    std::unique_ptr<QStringList> fLog;
};
