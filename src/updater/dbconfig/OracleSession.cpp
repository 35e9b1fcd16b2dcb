#include "OracleSession.h"

#include "OracleClient.h"
#include "SessionThread.h"
#include "records/VoltariSettings.h"

#include <QSqlError>
#include <atomic>
#include <exception>

namespace {

QString uniqueConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("voltari-oracle-%1").arg(++counter);
}

} // namespace

TOracleSession::TOracleSession()
    : fName(uniqueConnectionName())
    , fThread(std::make_unique<TSessionThread>())
{}

TOracleSession::~TOracleSession()
{
    if (fStarted.valid()) {
        fStarted.wait();
    }
    runOnThread([this] {
        if (!fAdded) {
            return;
        }
        fDatabase.close();
        // removeDatabase wants no handle of the connection left.
        fDatabase = QSqlDatabase();
        QSqlDatabase::removeDatabase(fName);
    });
}

void TOracleSession::runOnThread(const std::function<void()>& work) const
{
    fThread->run(work);
}

std::optional<QString> TOracleSession::logOn(const QString& netServiceName)
{
    if (fStarted.valid()) {
        std::optional<QString> outcome = fStarted.get();
        // Net service names are names of the TNS file, whose letter case does not count.
        if (fStartedName.compare(netServiceName, Qt::CaseInsensitive) == 0) {
            return outcome;
        }
    }
    std::optional<QString> outcome;
    runOnThread([&] { outcome = logOnHere(netServiceName); });
    return outcome;
}

void TOracleSession::startLogOn(const QString& netServiceName)
{
    if (fStarted.valid()) {
        fStarted.wait();
    }
    auto promise = std::make_shared<std::promise<std::optional<QString>>>();
    fStarted = promise->get_future();
    fStartedName = netServiceName;
    fThread->post([this, promise, netServiceName] {
        try {
            promise->set_value(logOnHere(netServiceName));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
}

std::optional<QString> TOracleSession::logOnHere(const QString& netServiceName)
{
    fDatabase.close();
    // The driver, and the client libraries it brings, load at the first logon, on this thread.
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
    if (fStarted.valid()) {
        fStarted.wait();
        fStarted = {};
    }
    runOnThread([this] { fDatabase.close(); });
}

bool TOracleSession::connected() const
{
    bool open = false;
    runOnThread([&] { open = fDatabase.isOpen(); });
    return open;
}
