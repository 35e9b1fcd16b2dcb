/*
 * Splits a URL by plain text search into scheme, host, port and path, and joins such parts into a
 * new address. The public operations all parse through splitUrl, which leaves the authority to
 * splitAuthority and the path to pathOf. A part that is not found stays empty, except the path,
 * which is at least "/". getHostFromConfiguration can also return its source address without
 * parsing it.
 */
#include "VoltariConnectionFactory.h"

#include "TrimmedText.h"

#include <algorithm>

namespace {

const QString schemeSeparator = QStringLiteral("://");

// The parts of a URL that addresses are rebuilt from; its document, query and fragment are
// never needed.
struct UrlParts {
    QString scheme;
    QString host;
    QString port;
    // From the "/" that ends the authority up to and including the last "/"; at least "/".
    QString path;
};

// Cuts after the last "/", so a document name falls away: "/rest/info.html" gives "/rest/".
// Without a "/", lastIndexOf gives -1, nothing is kept and the result is "/".
QString pathOf(const QString& rest)
{
    QString path = rest.left(rest.lastIndexOf(u'/') + 1);
    if (!path.startsWith(u'/')) {
        path.prepend(u'/');
    }
    return path;
}

void splitAuthority(QString authority, UrlParts& parts)
{
    // Searching for the last "@" keeps a password that itself contains "@" out of the host.
    // Without one, -1 + 1 = 0 keeps the whole text.
    authority = authority.mid(authority.lastIndexOf(u'@') + 1);
    qsizetype hostEnd = 0;
    if (authority.startsWith(u'[')) {
        const qsizetype closing = authority.indexOf(u']');
        // Without a closing bracket the end of the host is unknown, so everything after "["
        // becomes the host and the port stays empty.
        if (closing < 0) {
            parts.host = authority.mid(1);
            return;
        }
        // For "[::1]:8180" the bracket closes at 4, so the host is "::1" and hostEnd is 5, the
        // colon before the port. The colons inside the brackets are thus not mistaken for it.
        parts.host = authority.mid(1, closing - 1);
        hostEnd = closing + 1;
    } else {
        hostEnd = authority.indexOf(u':');
        if (hostEnd < 0) {
            hostEnd = authority.size();
        }
        parts.host = authority.left(hostEnd);
    }
    if (hostEnd < authority.size() && authority.at(hostEnd) == u':') {
        parts.port = authority.mid(hostEnd + 1);
    }
}

UrlParts splitUrl(const QString& url)
{
    UrlParts parts;
    const qsizetype schemeEnd = url.indexOf(schemeSeparator);
    // Without "://" the text is taken as a path only, so "server/app/x" gives the path
    // "/server/app/" and no host.
    if (schemeEnd < 0) {
        parts.path = pathOf(url);
        return parts;
    }
    parts.scheme = url.left(schemeEnd);
    QString rest = url.mid(schemeEnd + schemeSeparator.size());
    const auto queryOrFragment =
        std::find_if(rest.cbegin(), rest.cend(), [](QChar c) { return c == u'?' || c == u'#'; });
    // The query and fragment go before the path is looked at; otherwise a "/" inside them would
    // count as the path's last one, and "/a?x=/b" would keep "/a?x=/".
    rest.truncate(queryOrFragment - rest.cbegin());
    // Addresses typed on Windows may separate their path with "\".
    rest.replace(u'\\', u'/');

    const qsizetype authorityEnd = rest.indexOf(u'/');
    splitAuthority(rest.left(authorityEnd < 0 ? rest.size() : authorityEnd), parts);
    parts.path = pathOf(authorityEnd < 0 ? QString() : rest.mid(authorityEnd));
    return parts;
}

QString joinUrl(const QString& scheme, const QString& host, const QString& port,
                const QString& path)
{
    return scheme + schemeSeparator + host + u':' + port + path;
}

} // namespace

QString TVoltariConnectionFactory::getIpFromUrl(const QString& sourceHost)
{
    return splitUrl(sourceHost).host;
}

QString TVoltariConnectionFactory::getPortFromUrl(const QString& sourceHost)
{
    return splitUrl(sourceHost).port;
}

QString
TVoltariConnectionFactory::getHostFromConfiguration(const TSQLOracleConnection& aOracleConnection,
                                                    const QString& sourceHost)
{
    // Only tpAutomatica is told apart here; tpTNS and tpManual both put the connection's ip and
    // porta into the address.
    if (aOracleConnection.TipoConfiguracao == TTipoConfiguracao::tpAutomatica) {
        return sourceHost;
    }
    return getUrlWithHost(sourceHost, trimmedText(aOracleConnection.ip),
                          QString::number(aOracleConnection.porta));
}

QString TVoltariConnectionFactory::getUrlWithHost(const QString& url, const QString& host,
                                                  const QString& port)
{
    const UrlParts parts = splitUrl(url);
    return joinUrl(parts.scheme, host, port.isEmpty() ? parts.port : port, parts.path);
}

QString TVoltariConnectionFactory::getUrlNuvelix(const QString& servicoAppUrl)
{
    const UrlParts parts = splitUrl(servicoAppUrl);
    return joinUrl(parts.scheme, parts.host, parts.port, QStringLiteral("/BrevantX/"));
}
