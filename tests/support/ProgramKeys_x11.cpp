#include "ProgramBoxes.h"

#include <QProcess>

// xdotool types into the X server, as the keyboard does.
void press(platform::WindowHandle window, const QString& key)
{
    // A key sent to a window without focusing it first stays held down in the server.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                       QString::number(window), QStringLiteral("key"), key});
    releaseKeys(key.split(u'+'));
}

void releaseKeys(const QStringList& keys)
{
    QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("keyup")} + keys);
}
