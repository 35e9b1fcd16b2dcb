// The line-rule TNS loader followed by the writer: what was written reads back as the same
// entries, and writing those again gives the same file.
#include "FuzzInput.h"
#include "tns/TNSGenerico.h"

#include <QObject>

namespace {

QStringList valuesOf(const TListaTNSGenerico& list)
{
    QStringList values;
    for (const TTNSGenerico* entry : list.ListaTNS()) {
        values << entry->NAMETNS() << entry->PROTOCOL() << entry->HOST() << entry->PORT()
               << entry->SERVER() << entry->SERVICE_NAME() << entry->SID() << QStringLiteral("|");
    }
    return values;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString file = inputFile(data, size);
    QObject owner;
    TListaTNSGenerico first(&owner);
    first.LoadFromFile(file);
    first.SaveToFile(file);
    const QByteArray written = contentOf(file);

    TListaTNSGenerico second(&owner);
    second.LoadFromFile(file);
    second.SaveToFile(file);
    if (contentOf(file) != written || valuesOf(second).size() != valuesOf(first).size()) {
        __builtin_trap();
    }
    return 0;
}
