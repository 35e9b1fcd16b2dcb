/*
 * Runs the logon and a small set of queries on the session in fOracleSession, and points the
 * process's Oracle client at a folder. A refused logOn returns normally, so it is the connected
 * check of the next query that notices it. Queries sent through openQuery raise EOracleError,
 * while getSOLVANE_CONFIGSCHEMA answers failures with baseConErrores. Schema names become part of
 * the statement text, so each first passes isUnquotedIdentifier or quotedLiteral, depending on
 * whether it serves as an identifier or as a value.
 */
#include "OracleApi.h"

#include "OracleClient.h"
#include "OracleSession.h"
#include "distribution/FileManager.h"
#include "platform/Environment.h"
#include "records/VoltariSettings.h"
#include "shared/MessageBox.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString lineBreak = QStringLiteral("\r\n");

// Plain ASCII on purpose: QChar::isLetter would also accept accented and other Unicode letters.
bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A text literal of SQL: in single quotes, each quote inside doubled.
QString quotedLiteral(const QString& text)
{
    // O'NEIL becomes 'O''NEIL'; without the doubling its quote would end the literal early.
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

// Runs a statement that must succeed; a failure raises the database's text.
QSqlQuery openQuery(const TOracleSession& session, const QString& statement)
{
    if (!session.connected()) {
        throw EOracleError("No hay sesión abierta con la base de datos.");
    }
    QSqlQuery query(session.database());
    // Has to be set before exec to take effect. Callers can then only step through the rows with
    // next, which is how they are read here.
    query.setForwardOnly(true);
    if (!query.exec(statement)) {
        throw EOracleError(query.lastError().text().toStdString());
    }
    return query;
}

void showPlain(const QString& text)
{
    TMessageBox::show(TMessageBox::Icon::None, QCoreApplication::applicationName(), text);
}

} // namespace

TOracleApi::TOracleApi()
    : fOracleSession(std::make_shared<TOracleSession>())
{}

TOracleApi::~TOracleApi() = default;

// The session must not be null, because the logon and query methods use it unchecked. The earlier
// one is only released, not logged off here, and lives on if someone else shares it.
void TOracleApi::setOracleSession(std::shared_ptr<TOracleSession> session)
{
    fOracleSession = std::move(session);
}

void TOracleApi::logOn(const QString& aLogonDatabase)
{
    if (const std::optional<QString> error = tryLogOn(aLogonDatabase)) {
        showPlain(*error);
    }
}

std::optional<QString> TOracleApi::tryLogOn(const QString& aLogonDatabase)
{
    return fOracleSession->logOn(aLogonDatabase);
}

void TOracleApi::logOff()
{
    fOracleSession->logOff();
}

QStringList TOracleApi::getListSchemas()
{
    QStringList schemas;
    // Without a logon the list is simply empty; once connected, a statement that fails still
    // raises through openQuery.
    if (!fOracleSession->connected()) {
        return schemas;
    }
    QSqlQuery query = openQuery(
        *fOracleSession,
        QStringList{QStringLiteral("SELECT USERNAME"), QStringLiteral("  FROM SYS.ALL_USERS"),
                    QStringLiteral(" WHERE EXISTS (SELECT null FROM BREVANT.CFGDONO WHERE "
                                   "CNOMEDONO = USERNAME)"),
                    QStringLiteral(" ORDER BY USERNAME")}
            .join(lineBreak));
    while (query.next()) {
        schemas << query.value(0).toString();
    }
    return schemas;
}

bool TOracleApi::solvaneConfigShemaExists(const QString& aSchema)
{
    // Both values go into a single arg call, which fills the places in one pass: a "%1" or "%2"
    // inside the schema name is left alone. A count gives a row even when nothing matches, so the
    // value decides, not the row.
    QSqlQuery query =
        openQuery(*fOracleSession, QStringLiteral("select count(*) t from ALL_TABLES where "
                                                  "table_name = %1 and upper(OWNER) = upper(%2)")
                                       .arg(quotedLiteral(QStringLiteral("SOLVANE_CONFIGSCHEMA")),
                                            quotedLiteral(aSchema)));
    return query.next() && query.value(0).toLongLong() > 0;
}

QString TOracleApi::getSOLVANE_CONFIGSCHEMA(const QString& aSchema)
{
    // The name is checked before it enters the statement, where it stands as an identifier and
    // cannot be quoted as a value. The query bypasses openQuery so that an absent table or a
    // denied right ends in baseConErrores instead of an exception.
    if (aSchema.isEmpty() || !isUnquotedIdentifier(aSchema) || !fOracleSession->connected()) {
        return baseConErrores;
    }
    QSqlQuery query(fOracleSession->database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT CFGGERA.CVERSCFG FROM %1.CFGGERA").arg(aSchema)) ||
        !query.next()) {
        return baseConErrores;
    }
    // A null version gives an empty text, which keeps it apart from baseConErrores, the answer for
    // a failed query or a table without rows.
    const QVariant version = query.value(0);
    return version.isNull() ? QString() : version.toString();
}

TConfig_Schema TOracleApi::getVersionOnDatabase(const TSQLOracleConnection& aConfig)
{
    // An open session is used as it is, whichever database it belongs to; logonDatabase matters
    // only without one. If the logon is refused, the user sees the message and the version below
    // becomes baseConErrores.
    if (!fOracleSession->connected()) {
        logOn(aConfig.logonDatabase);
    }
    const QString version = getSOLVANE_CONFIGSCHEMA(aConfig.schema);
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    TConfig_Schema config;
    config.produto = QStringLiteral("BREVANT");
    config.dbdateupdated = today;
    // One value read from the schema fills all three version fields, baseConErrores included.
    config.dbrevision = version;
    config.prodrevisiondbmin = version;
    config.productdateupdated = today;
    config.productversion = version;
    config.servicoappurl = TVoltariSettings::serviceAppUrl();
    return config;
}

QString TOracleApi::getAppUrlNuvelix(const QString& Schema, const QString& LogonDatabase)
{
    if (!isUnquotedIdentifier(Schema)) {
        throw EOracleError(
            QStringLiteral("Nombre de esquema no válido: \"%1\"").arg(Schema).toStdString());
    }
    // A logon leaves the earlier one first: every call logs on afresh.
    logOn(LogonDatabase);
    // The name stands unquoted, so Oracle reads it in upper case: "erp01" and "ERP01" reach the
    // same table.
    QSqlQuery query =
        openQuery(*fOracleSession, QStringList{QStringLiteral("select servicoappurl"),
                                               QStringLiteral("  from %1.solvane_configschema"),
                                               QStringLiteral("  where produto = 'NUVELIX'")}
                                       .join(lineBreak)
                                       .arg(Schema));
    // Only the first row counts. No row and a null URL both give an empty text, which callNuvelix
    // takes as "no product".
    return query.next() ? query.value(0).toString() : QString();
}

bool TOracleApi::isOracleHomeValid(const QString& aPathApp)
{
    // This client layer settles on no registered home of its own, so only the folder counts.
    if (TFileManager::directoryExists(aPathApp)) {
        // These settings hold for the whole process, and the Oracle client takes them from the
        // environment as it starts up, so they belong before the first logon.
        qputenv("NLS_LANG", "AMERICAN_AMERICA.WE8ISO8859P1");
        qputenv("NLS_DATE_FORMAT", "DD/MM/YYYY HH24:MI:SS");
        qputenv("NLS_NUMERIC_CHARACTERS", ",.");
        // A variable that cannot be set is only reported; the remaining steps still run.
        if (!platform::setEnvironmentVariable("TNS_ADMIN", aPathApp.toStdString())) {
            showPlain(QStringLiteral("TNS_ADMIN não setada"));
        }
        if (!platform::setEnvironmentVariable("ORACLE_HOME", aPathApp.toStdString())) {
            showPlain(QStringLiteral("ORACLE_HOME não setada"));
        }
        TOracleClient::setHomeFolder(aPathApp);
    }
    // The answer concerns the client layer's home folder, not the argument, so a missing aPathApp
    // does not by itself give false.
    return TFileManager::directoryExists(TOracleClient::homeFolder());
}

bool TOracleApi::isUnquotedIdentifier(const QString& name)
{
    // The empty test has to come first, since front may not be called on an empty text.
    if (name.isEmpty() || name.size() > 128 || !isAsciiLetter(name.front())) {
        return false;
    }
    // "CFG_01$" passes, while "A B", "A.B" and anything with a quote fail, so an accepted name
    // cannot end the identifier and add further SQL.
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u'#';
    });
}
