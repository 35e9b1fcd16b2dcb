// The lenient TNS reader on any bytes: it either lists entries or raises its own error.
#include "FuzzInput.h"
#include "tns/TNSApi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString file = inputFile(data, size);
    try {
        const QList<TTNSAddress> addresses = TTNSApi().decodeAddresses(file);
        const QList<TTNSEntry> entries = TTNSApi().DecodeTNSFile(file, QString());
        if (addresses.size() != entries.size()) {
            __builtin_trap();
        }
    } catch (const ETNSFileError&) {
    }
    return 0;
}
