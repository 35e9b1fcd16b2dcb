#pragma once

#include "OracleConnection.h"

#include <QString>

// Takes service URLs apart and puts them together again. None of the operations rejects a
// malformed URL: they work with whatever parts it gives (a URL without "://" has no scheme, host
// or port).
class TVoltariConnectionFactory final {
public:
    TVoltariConnectionFactory() = delete;

    // The host, without the brackets of an IPv6 address and without user name and password.
    static QString getIpFromUrl(const QString& sourceHost);
    // The port as written; empty when the URL names none.
    static QString getPortFromUrl(const QString& sourceHost);
    // sourceHost itself for tpAutomatica; otherwise sourceHost with the connection's ip (trimmed
    // of blanks and control characters) as host and its porta as port.
    static QString getHostFromConfiguration(const TSQLOracleConnection& aOracleConnection,
                                            const QString& sourceHost);
    // scheme://host:port/path/ of the URL with the host and port given (the URL's own port when
    // the port given is empty); its document and query are dropped.
    static QString getUrlWithHost(const QString& url, const QString& host, const QString& port);
    // The e-invoicing web application: scheme, host and port of its service URL, path
    // "/BrevantX/".
    static QString getUrlNuvelix(const QString& servicoAppUrl);
};
