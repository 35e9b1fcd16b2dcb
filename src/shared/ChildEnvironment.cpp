/*
 * Filters the environment handed to other programs, entry by entry: each "name=value" is kept,
 * rewritten without credentials or dropped. Both forOtherProgram variants go through
 * withoutSecrets, so the rules stand in withoutSecret alone.
 */
#include "ChildEnvironment.h"

#include "platform/Processes.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace {

bool isProxyVariable(const QString& name)
{
    for (const char* proxy : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy"}) {
        if (name.compare(QLatin1String(proxy), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// The proxy address without its user and password; nothing when the value holds credentials
// that are not those of an address.
std::optional<QString> proxyWithoutCredentials(const QString& value)
{
    // Without "@" there can be no user part, so the value goes through unchanged instead of being
    // reformatted by QUrl.
    if (!value.contains(u'@')) {
        return value;
    }
    QUrl address(value, QUrl::StrictMode);
    // "anna:pw@proxy:8080" has no "://", so it is refused here rather than parsed by guesswork.
    if (!value.contains(QStringLiteral("://")) || !address.isValid() || address.host().isEmpty()) {
        return std::nullopt;
    }
    address.setUserInfo(QString());
    const QString shown = address.toString();
    return shown.contains(u'@') ? std::nullopt : std::optional(shown);
}

// The entry as another program may see it; nothing when it must not see it at all.
std::optional<std::string> withoutSecret(const std::string& entry)
{
    const QString text = QString::fromStdString(entry);
    // Windows names may begin with "=" (the current folder of a drive).
    const qsizetype equals = text.indexOf(u'=', 1);
    if (equals < 0) {
        return entry;
    }
    const QString name = text.left(equals);
    const QString value = text.mid(equals + 1);
    if (name.compare(QLatin1String("VOLTARI_ORACLE_PASSWORD"), Qt::CaseInsensitive) == 0) {
        return std::nullopt;
    }
    if (name.compare(QLatin1String("VOLTARI_PROXY_URL"), Qt::CaseInsensitive) == 0) {
        // An address with "@" is dropped whole here, not stripped as the system's proxy variables
        // are.
        return value.contains(u'@') ? std::nullopt : std::optional(entry);
    }
    if (isProxyVariable(name)) {
        const std::optional<QString> proxy = proxyWithoutCredentials(value);
        // The name keeps its own letter case, so HTTP_PROXY stays HTTP_PROXY.
        return proxy ? std::optional((name + u'=' + *proxy).toStdString()) : std::nullopt;
    }
    return entry;
}

} // namespace

std::vector<std::string> TChildEnvironment::withoutSecrets(const std::vector<std::string>& entries)
{
    std::vector<std::string> kept;
    kept.reserve(entries.size());
    for (const std::string& entry : entries) {
        if (std::optional<std::string> shown = withoutSecret(entry)) {
            kept.push_back(std::move(*shown));
        }
    }
    return kept;
}

std::vector<std::string> TChildEnvironment::forOtherProgram()
{
    return withoutSecrets(platform::currentEnvironment());
}

QProcessEnvironment TChildEnvironment::forOtherProgramProcess()
{
    QProcessEnvironment environment;
    for (const std::string& entry : forOtherProgram()) {
        const QString text = QString::fromStdString(entry);
        // The search must start at 1 as in withoutSecret: "=C:=C:\work" gives the name "=C:" and
        // the value "C:\work", where a search from 0 would give an empty name.
        const qsizetype equals = text.indexOf(u'=', 1);
        environment.insert(text.left(equals), equals < 0 ? QString() : text.mid(equals + 1));
    }
    return environment;
}
