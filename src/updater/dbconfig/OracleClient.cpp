#include "OracleClient.h"

#include "records/DTPRegistry.h"
#include "records/VoltariSettings.h"
#include "tns/DefaultTnsFile.h"
#include "tns/TNSApi.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

QString& givenHomeFolder()
{
    static QString folder;
    return folder;
}

// Oracle matches a net service name without regard to letter case, and an entry may carry
// several names separated by commas.
bool namesEntry(const QString& entryName, const QString& netServiceName)
{
    const QStringList names = entryName.split(u',');
    return std::any_of(names.begin(), names.end(), [&](const QString& name) {
        return name.trimmed().compare(netServiceName.trimmed(), Qt::CaseInsensitive) == 0;
    });
}

} // namespace

void TOracleClient::setHomeFolder(const QString& folder)
{
    givenHomeFolder() = folder;
}

QString TOracleClient::homeFolder()
{
    return givenHomeFolder().isEmpty() ? qEnvironmentVariable("ORACLE_HOME") : givenHomeFolder();
}

QString TOracleClient::tnsNamesFileName()
{
    if (const QString admin = qEnvironmentVariable("TNS_ADMIN"); !admin.isEmpty()) {
        const QDir folder(admin);
        const QString lowerCase = folder.filePath(QStringLiteral("tnsnames.ora"));
        const QString upperCase = folder.filePath(QStringLiteral("TNSNAMES.ORA"));
        return !QFileInfo::exists(upperCase) && QFileInfo::exists(lowerCase) ? lowerCase
                                                                             : upperCase;
    }
    const QString remembered = TDTPRegistry::getTnsNamesFilePath();
    return remembered.isEmpty() ? defaultTnsFileName() : remembered;
}

QSqlDatabase TOracleClient::addConnection(const QString& connectionName)
{
    return QSqlDatabase::addDatabase(TVoltariSettings::oracleDriver(), connectionName);
}

std::optional<QString> TOracleClient::setNetServiceName(QSqlDatabase& database,
                                                        const QString& netServiceName)
{
    if (database.driverName() != u"QPSQL") {
        database.setDatabaseName(netServiceName);
        return std::nullopt;
    }
    const QString fileName = tnsNamesFileName();
    QList<TTNSAddress> addresses;
    try {
        addresses = TTNSApi().decodeAddresses(fileName);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    const auto entry =
        std::find_if(addresses.cbegin(), addresses.cend(), [&](const TTNSAddress& address) {
            return namesEntry(address.name, netServiceName);
        });
    if (entry == addresses.cend()) {
        return QStringLiteral("No se encontró el nombre de servicio \"%1\" en %2")
            .arg(netServiceName, QDir::toNativeSeparators(fileName));
    }
    bool isNumber = false;
    const int port = entry->port.toInt(&isNumber);
    if (!isNumber) {
        return QStringLiteral("Puerto no válido \"%1\" del nombre de servicio \"%2\" en %3")
            .arg(entry->port, netServiceName, QDir::toNativeSeparators(fileName));
    }
    database.setHostName(entry->host);
    database.setPort(port);
    database.setDatabaseName(entry->service);
    // A listener that never answers must not hold the user forever.
    database.setConnectOptions(QStringLiteral("connect_timeout=15"));
    return std::nullopt;
}
