#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <map>

// The variables of the PostgreSQL stand-in that ctest starts for the Oracle tests
// (scripts/oracle-standin, catalogue tests/data/oracle-catalogue.sql): its port, log and the
// folder of its TNSNAMES.ORA. Empty when it is not running.
inline std::map<QString, QString> oracleStandinState()
{
    std::map<QString, QString> values;
    QFile file(QStringLiteral(VOLTARI_ORACLE_STANDIN_STATE "/standin.env"));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0) {
                values[QString::fromUtf8(line.left(equals))] =
                    QString::fromUtf8(line.mid(equals + 1));
            }
        }
    }
    return values;
}
