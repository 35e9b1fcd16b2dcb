#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The date part in the workstation's short date format.
inline QString shortDate(const QDateTime& moment)
{
    return QLocale::system().toString(moment.date(), QLocale::ShortFormat);
}
