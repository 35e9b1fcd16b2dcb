#pragma once

#include "shared/MessageBox.h"

#include <QList>
#include <QString>

// The launcher's message boxes are shown by a module of their own, beside the launcher, loaded
// only when a box has to be shown: linked into the launcher, the GUI libraries would be loaded
// at every start, before the hand-over the user waits for.
struct TLauncherBox {
    TMessageBox::Icon icon = TMessageBox::Icon::None;
    QString caption;
    QString text;
};

// The module's one entry: makes a GUI application and shows the boxes one after another.
using TShowLauncherBoxes = void (*)(int& argc, char** argv, const QList<TLauncherBox>& boxes);
inline constexpr char showLauncherBoxesSymbol[] = "voltariShowLauncherBoxes";

// The module's file name without its platform's suffix, as QLibrary takes it.
inline const QString launcherBoxesModule = QStringLiteral("voltari-launcher-boxes");
