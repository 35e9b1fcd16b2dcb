// The service address helpers on any text: they split and rebuild addresses without failing.
#include "records/VoltariConnectionFactory.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString ip = TVoltariConnectionFactory::getIpFromUrl(text);
    const QString port = TVoltariConnectionFactory::getPortFromUrl(text);
    TVoltariConnectionFactory::getUrlWithHost(text, ip, port);
    TVoltariConnectionFactory::getUrlNuvelix(text);
    return 0;
}
