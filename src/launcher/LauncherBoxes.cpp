/*
 * Runs the boxes inside a QApplication that lives only for this call, set up first because Qt
 * allows no widget without one.
 */
#include "LauncherBoxes.h"

#include "shared/widgets/QtSpanishTexts.h"
#include "shared/widgets/WidgetMessageBoxes.h"

#include <QApplication>

extern "C" Q_DECL_EXPORT void voltariShowLauncherBoxes(int& argc, char** argv,
                                                       const QList<TLauncherBox>& boxes)
{
    QApplication app(argc, argv);
    installQtSpanishTexts();
    for (const TLauncherBox& box : boxes) {
        showWidgetMessageBox(box.icon, box.caption, box.text);
    }
}
