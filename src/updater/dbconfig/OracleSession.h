#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

// One Oracle session: a Qt SQL connection of its own under a name no other session has, made at
// the first logon and removed when the session goes. Sessions share nothing, so one session's logon
// or logoff leaves the others as they are. User-interface thread only, like every Qt SQL
// connection.
class TOracleSession final {
public:
    TOracleSession();
    ~TOracleSession();
    Q_DISABLE_COPY_MOVE(TOracleSession)

    // Logs on to the net service name with the account of the settings, leaving any earlier
    // logon first. On failure gives the database's own text and stays disconnected; the text
    // never holds the password.
    std::optional<QString> logOn(const QString& netServiceName);
    void logOff();
    bool connected() const;

    // The connection, for statements.
    const QSqlDatabase& database() const { return fDatabase; }

private:
    QString fName;
    QSqlDatabase fDatabase;
    bool fAdded = false;
};
