// The service address helpers on any text: they split and rebuild addresses without failing, and
// an address rebuilt with a plain host and port gives that host and port back.
#include "records/VoltariConnectionFactory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

namespace {

QString textOf(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A host that needs no brackets or escaping inside a URL.
bool isPlainHost(const QString& host)
{
    return !host.isEmpty() && host.trimmed() == host &&
           std::none_of(host.cbegin(), host.cend(), [](QChar c) {
               return QStringView(u"/:@[]?#\\").contains(c) || c.isSpace() || c.unicode() < 0x20;
           });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    TSQLOracleConnection connection;
    connection.TipoConfiguracao =
        static_cast<TTipoConfiguracao>(input.ConsumeIntegralInRange<int>(0, 2));
    connection.porta = input.ConsumeIntegral<qint32>();
    connection.ip = textOf(input.ConsumeRandomLengthString(256));
    const QString url = textOf(input.ConsumeRemainingBytesAsString());

    TVoltariConnectionFactory::getHostFromConfiguration(connection, url);
    TVoltariConnectionFactory::getUrlNuvelix(url);
    const QString ip = TVoltariConnectionFactory::getIpFromUrl(url);
    const QString port = TVoltariConnectionFactory::getPortFromUrl(url);
    TVoltariConnectionFactory::getUrlWithHost(url, ip, port);

    if (url.startsWith(u"http://") && isPlainHost(connection.ip) && connection.porta > 0) {
        const QString rebuilt = TVoltariConnectionFactory::getUrlWithHost(
            url, connection.ip, QString::number(connection.porta));
        if (TVoltariConnectionFactory::getIpFromUrl(rebuilt) != connection.ip ||
            TVoltariConnectionFactory::getPortFromUrl(rebuilt) !=
                QString::number(connection.porta)) {
            __builtin_trap();
        }
    }
    return 0;
}
