#include "HostConfiguration.h"

#include "distribution/FileManager.h"
#include "distribution/VoltariSQLite.h"
#include "records/TrimmedText.h"
#include "records/VoltariSettings.h"
#include "shared/RunLog.h"
#include "shared/UpdateAgentSetting.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

QString THostConfiguration::typeName(TTipoConfiguracao type)
{
    switch (type) {
    case TTipoConfiguracao::tpAutomatica:
        return QStringLiteral("POR DEFECTO");
    case TTipoConfiguracao::tpTNS:
        return QStringLiteral("MISMO IP DEL TNS");
    case TTipoConfiguracao::tpManual:
        return QStringLiteral("CONFIGURAR IP MANUALMENTE");
    }
    return {};
}

THostConfiguration::Fields THostConfiguration::fieldsForType(TTipoConfiguracao type,
                                                             const TSQLOracleConnection& record,
                                                             const QString& tnsIp)
{
    switch (type) {
    case TTipoConfiguracao::tpAutomatica:
        return {};
    case TTipoConfiguracao::tpTNS:
        return {tnsIp, QString::number(TVoltariSettings::defaultServicePort), false};
    case TTipoConfiguracao::tpManual:
        // A port of zero or below counts as unset: 9090 is shown as it is, 0 as the default port.
        return {
            record.ip,
            QString::number(record.porta > 0 ? record.porta : TVoltariSettings::defaultServicePort),
            true};
    }
    return {};
}

TSQLOracleConnection THostConfiguration::load(const TSQLOracleConnection& current,
                                              const QString& tnsIp)
{
    TVoltariSQLite store(nullptr, storeFileName());
    TSQLOracleConnection loaded = store.getOracleConnection(current.logonDatabase, current.schema);
    // The stored ip is replaced on each load, so the record follows the TNS entry when its host
    // changes; the store itself is not touched here.
    if (loaded.TipoConfiguracao == TTipoConfiguracao::tpTNS) {
        loaded.ip = tnsIp;
    }
    return loaded;
}

void THostConfiguration::save(TSQLOracleConnection& record, TTipoConfiguracao type,
                              const QString& host, const QString& port)
{
    // The port is converted before anything changes, so a bad one stores nothing.
    const qint32 number = type == TTipoConfiguracao::tpAutomatica ? 0 : portFromText(port);
    TVoltariSQLite store(nullptr, storeFileName());
    record.TipoConfiguracao = type;
    // For tpAutomatica the record keeps the ip and port it had, and these go into the store with
    // it.
    if (type != TTipoConfiguracao::tpAutomatica) {
        record.ip = trimmedText(host);
        record.porta = number;
    }
    store.AddOracleConnection(record);
}

qint32 THostConfiguration::portFromText(const QString& port)
{
    bool ok = false;
    // Blanks around the number are accepted: " 8080 " gives 8080, while an empty text, "80a" and
    // 3000000000, too large for the type, raise the error.
    const qint32 number = port.trimmed().toInt(&ok);
    if (!ok) {
        throw std::invalid_argument("'" + port.toStdString() + "' is not a valid integer value");
    }
    return number;
}

// Trims and converts just as portFromText does, so a text accepted here does not make that one
// throw; the two have to change together.
bool THostConfiguration::isValidPort(const QString& port)
{
    bool ok = false;
    port.trimmed().toInt(&ok);
    return ok;
}

QString THostConfiguration::storeFileName()
{
    if (updateAgentName().isEmpty()) {
        return TFileManager().sharedPath() + QStringLiteral("Voltari.db3");
    }
    // The installation's store is the update agent's to write: a user keeps their own host
    // configurations in a store of their own beside their run log, in a boot/shared folder as
    // every store lives in.
    const QString folder =
        QFileInfo(TRunLog::filePath()).absolutePath() + QStringLiteral("/boot/shared");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/Voltari.db3");
}
