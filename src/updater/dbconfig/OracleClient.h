#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

// The Oracle client layer under every session: the Qt SQL driver the settings name, the Oracle
// home folder it was told to use, and how a net service name becomes a connection. QOCI
// resolves the name itself, through the TNS_ADMIN the process has. QPSQL, the stand-in, looks
// the name up with our own TNS reader and connects to the HOST, PORT and SERVICE_NAME (or SID)
// of its entry as host, port and database.
class TOracleClient final {
public:
    TOracleClient() = delete;

    // Kept for the whole process. This layer has no registered Oracle homes: the folder given
    // here is the only home it settles on.
    static void setHomeFolder(const QString& folder);
    // The folder given last, else ORACLE_HOME; empty when there is neither.
    static QString homeFolder();

    // The file QPSQL resolves names in: TNSNAMES.ORA (or tnsnames.ora) in TNS_ADMIN when that
    // is set, else the path the settings remember, else the application's own file.
    static QString tnsNamesFileName();

    // A connection of the configured driver, not yet pointed at a database.
    static QSqlDatabase addConnection(const QString& connectionName);
    // Points the connection at the net service name. Gives the reason when the name cannot be
    // resolved: not in the file, a port that is no number, a damaged file.
    static std::optional<QString> setNetServiceName(QSqlDatabase& database,
                                                    const QString& netServiceName);
};
