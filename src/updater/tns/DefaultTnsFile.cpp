/*
 * Appends a fixed subpath to the roaming data folder and converts it to native separators.
 */
#include "DefaultTnsFile.h"

#include "platform/UserFolders.h"

#include <QDir>

QString defaultTnsFileName()
{
    return QDir::toNativeSeparators(QString::fromStdString(platform::roamingDataPath()) +
                                    QStringLiteral("/Imbriq S.A./Oracle/TNSNAMES.ORA"));
}
