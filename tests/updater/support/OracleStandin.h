#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QtGlobal>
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

// Points this process at the stand-in as the updater reaches it by default: its TNS folder,
// and the driver and account settings left to their defaults. On Windows the default driver is
// Oracle's own, so the stand-in's is named. The stand-in's variables, empty when it is not
// running.
inline std::map<QString, QString> useOracleStandin()
{
    std::map<QString, QString> state = oracleStandinState();
    if (const auto tns = state.find(QStringLiteral("TNS_ADMIN")); tns != state.end()) {
#ifdef _WIN32
        // The stand-in's script writes a path without a drive, which Windows would look for on
        // the drive of the current folder, and a started client moves that folder to the
        // installation's drive: the folder is on the test program's drive.
        if (tns->second.startsWith(u'/')) {
            tns->second.prepend(QCoreApplication::applicationDirPath().left(2));
        }
#endif
        qputenv("TNS_ADMIN", tns->second.toLocal8Bit());
    }
    for (const char* name :
         {"VOLTARI_ORACLE_DRIVER", "VOLTARI_ORACLE_USER", "VOLTARI_ORACLE_PASSWORD"}) {
        qunsetenv(name);
    }
#ifdef _WIN32
    qputenv("VOLTARI_ORACLE_DRIVER", "QPSQL");
#endif
    return state;
}
