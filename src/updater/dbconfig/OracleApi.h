#pragma once

#include "distribution/ConfigSchema.h"
#include "records/OracleConnection.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

class TOracleSession;

// Stands for a schema configuration version that cannot be read; shown and passed on like one.
inline const QString baseConErrores = QStringLiteral("BASE CON ERRORES!");

// An error of a statement, with the database's text or ours when no statement could be sent.
class EOracleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The updater's only road to the ERP's Oracle database: one session per object, the logon
// with the system's account, and the catalogue reads. Logon errors are shown to the user and
// never raised. A schema name goes into a statement as an identifier only when it is an Oracle
// unquoted identifier, and as a text literal only with its quotes doubled.
class TOracleApi final {
public:
    // With a session of its own, not connected.
    TOracleApi();
    ~TOracleApi();
    Q_DISABLE_COPY_MOVE(TOracleApi)

    // The object uses this session from now on; it keeps it alive as long as it uses it.
    void setOracleSession(std::shared_ptr<TOracleSession> session);
    const std::shared_ptr<TOracleSession>& oracleSession() const { return fOracleSession; }

    // A failed logon shows the database's text in a plain message box and returns normally,
    // the session disconnected.
    void logOn(const QString& aLogonDatabase);
    // As logOn, but gives the database's text instead of showing it.
    std::optional<QString> tryLogOn(const QString& aLogonDatabase);
    void logOff();

    // The users that BREVANT.CFGDONO registers as ERP schemas, sorted; empty when not logged
    // on.
    QStringList getListSchemas();
    // Whether the schema (letter case ignored) owns SOLVANE_CONFIGSCHEMA. Raises EOracleError.
    bool solvaneConfigShemaExists(const QString& aSchema);
    // The schema's configuration version from its CFGGERA table, empty when it is null;
    // baseConErrores when it cannot be read or the name is not an unquoted identifier (then
    // nothing is sent).
    QString getSOLVANE_CONFIGSCHEMA(const QString& aSchema);
    // The product record of the connection's schema; logs on first when not connected.
    TConfig_Schema getVersionOnDatabase(const TSQLOracleConnection& aConfig);
    // The e-invoicing service URL of the schema, empty when it has none. Logs on afresh on
    // every call. Raises EOracleError for a statement that fails and for a schema name that is
    // not an unquoted identifier (before anything is done).
    QString getAppUrlNuvelix(const QString& Schema, const QString& LogonDatabase);

    // Points the process's Oracle client at the folder when it exists (the NLS formats,
    // TNS_ADMIN, ORACLE_HOME) and tells whether the home folder the client layer resolves
    // exists.
    static bool isOracleHomeValid(const QString& aPathApp);

    // A letter, then letters, digits, "_", "$" or "#"; at most 128 characters.
    static bool isUnquotedIdentifier(const QString& name);

private:
    std::shared_ptr<TOracleSession> fOracleSession;
};
