#pragma once

#include "records/OracleConnection.h"

#include <QString>

// What the host configuration dialog shows for a configuration type, and how a configuration is
// loaded from and saved to the local store of the updater's shared folder.
class THostConfiguration final {
public:
    // The host and port fields for a type, and whether the user may edit them.
    struct Fields {
        QString host;
        QString port;
        bool editable = false;
    };

    THostConfiguration() = delete;

    // The text the dialog and the connection test's log show for a type.
    static QString typeName(TTipoConfiguracao type);

    // The fields after the user (or a load) chose `type`: empty for tpAutomatica, the TNS host
    // and the service's default port for tpTNS, the record's ip and port (the default port when
    // it has none) for tpManual.
    static Fields fieldsForType(TTipoConfiguracao type, const TSQLOracleConnection& record,
                                const QString& tnsIp);

    // The stored configuration of the record's net service name and schema (a new one when
    // none is stored); for tpTNS its ip becomes `tnsIp`.
    static TSQLOracleConnection load(const TSQLOracleConnection& current, const QString& tnsIp);

    // Stores the record with `type`; unless it is tpAutomatica the record takes the host
    // (trimmed) and the port from the fields first. A port that is not a whole number raises
    // std::invalid_argument and nothing is stored.
    static void save(TSQLOracleConnection& record, TTipoConfiguracao type, const QString& host,
                     const QString& port);

    // The port field as a number; raises std::invalid_argument with the conversion's message
    // when it is not a whole number.
    static qint32 portFromText(const QString& port);
    // Whether the port field holds a whole number.
    static bool isValidPort(const QString& port);

    // The store of the host configurations: the local store in the updater's shared folder, or,
    // where the installation belongs to an update agent, the user's own beside the run log.
    static QString storeFileName();
};
