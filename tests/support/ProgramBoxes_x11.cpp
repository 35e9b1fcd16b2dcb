#include "ProgramBoxes.h"

#include <QProcess>
#include <QStringList>

void press(platform::WindowHandle window, const QString& key)
{
    // A key sent to a window without focusing it first stays held down in the server.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                       QString::number(window), QStringLiteral("key"), key});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), key});
}
