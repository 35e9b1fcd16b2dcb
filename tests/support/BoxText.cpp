#include "BoxText.h"

#include "ProgramBoxes.h"
#include "Waiting.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

using namespace std::chrono_literals;

QString boxText(platform::WindowHandle box)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Typed keys may reach another window of the program while the window manager is still
    // activating the box: the copy is asked for again until the clipboard holds it.
    QString text;
    for (int attempt = 0; attempt < 5 && text.isEmpty(); ++attempt) {
        press(box, QStringLiteral("ctrl+c"));
        waitUntil(
            [&] {
                text = clipboard->text();
                return !text.isEmpty();
            },
            2s, [] { QCoreApplication::processEvents(); });
        releaseKeys({QStringLiteral("ctrl"), QStringLiteral("c")});
    }
    return text;
}
