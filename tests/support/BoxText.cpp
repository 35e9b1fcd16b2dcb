#include "BoxText.h"

#include "ProgramBoxes.h"
#include "Waiting.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace std::chrono_literals;

QString boxText(platform::WindowHandle box)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    press(box, QStringLiteral("ctrl+c"));
    releaseKeys({QStringLiteral("ctrl"), QStringLiteral("c")});
    QString text;
    waitUntil(
        [&] {
            text = clipboard->text();
            return !text.isEmpty();
        },
        10s);
    return text;
}
