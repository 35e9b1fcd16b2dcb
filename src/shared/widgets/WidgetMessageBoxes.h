#pragma once

#include "shared/MessageBox.h"

#include <QString>

// Binds the core's message boxes to real dialog boxes, owned by the window they come from.
void bindWidgetMessageBoxes();

// One real dialog box, shown modally; needs a GUI application.
void showWidgetMessageBox(TMessageBox::Icon icon, const QString& caption, const QString& text);
