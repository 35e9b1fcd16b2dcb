#include "LoadedLibrary.h"

#include <QFile>

bool libraryIsLoaded(const QString& fileName)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(fileName.toUtf8());
}
