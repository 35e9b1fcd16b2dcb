#pragma once

#include <QString>

// How the update-service host of a database and schema is derived.
enum class TTipoConfiguracao { tpAutomatica = 0, tpTNS = 1, tpManual = 2 };

// The connection configuration of a database (net service name) and schema.
struct TSQLOracleConnection {
    qint64 ID = 0;
    QString logonDatabase;
    QString schema;
    QString ip;
    qint32 porta = 0;
    TTipoConfiguracao TipoConfiguracao = TTipoConfiguracao::tpAutomatica;
};
