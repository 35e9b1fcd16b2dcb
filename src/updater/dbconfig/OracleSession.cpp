#include "OracleSession.h"

#include "OracleClient.h"
#include "records/VoltariSettings.h"

#include <QSqlError>
#include <atomic>

namespace {

QString uniqueConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("voltari-oracle-%1").arg(++counter);
}

} // namespace

TOracleSession::TOracleSession()
    : fName(uniqueConnectionName())
{}

TOracleSession::~TOracleSession()
{
    if (!fAdded) {
        return;
    }
    fDatabase.close();
    // removeDatabase wants no handle of the connection left.
    fDatabase = QSqlDatabase();
    QSqlDatabase::removeDatabase(fName);
}

std::optional<QString> TOracleSession::logOn(const QString& netServiceName)
{
    logOff();
    // The driver, and the client libraries it brings, load at the first logon: an updater
    // shows its splash before anything logs on.
    if (!fAdded) {
        fDatabase = TOracleClient::addConnection(fName);
        fAdded = true;
    }
    if (std::optional<QString> unresolved =
            TOracleClient::setNetServiceName(fDatabase, netServiceName)) {
        return unresolved;
    }
    fDatabase.setUserName(TVoltariSettings::oracleUser());
    fDatabase.setPassword(TVoltariSettings::oraclePassword());
    const bool opened = fDatabase.open();
    // The password stays with the connection no longer than the logon needs it.
    fDatabase.setPassword(QString());
    if (!opened) {
        return fDatabase.lastError().text();
    }
    return std::nullopt;
}

void TOracleSession::logOff()
{
    fDatabase.close();
}

bool TOracleSession::connected() const
{
    return fDatabase.isOpen();
}
