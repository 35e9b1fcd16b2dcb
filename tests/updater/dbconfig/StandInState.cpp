#include "StandInState.h"

#include <QFile>

std::map<QString, QString> standInState()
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
