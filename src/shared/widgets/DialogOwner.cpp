#include "DialogOwner.h"

#include <QApplication>
#include <QWidget>

QWidget* dialogOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->windowType() == Qt::SplashScreen && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}
