#include "WidgetMessageBoxes.h"

#include "shared/MessageBox.h"

#include <QMessageBox>

void bindWidgetMessageBoxes()
{
    TMessageBox::setPresenter([](TMessageBox::Icon icon, const QString& caption,
                                 const QString& text) {
        const QMessageBox::Icon shown = icon == TMessageBox::Icon::Error     ? QMessageBox::Critical
                                        : icon == TMessageBox::Icon::Warning ? QMessageBox::Warning
                                        : icon == TMessageBox::Icon::Information
                                            ? QMessageBox::Information
                                            : QMessageBox::NoIcon;
        QMessageBox box(shown, caption, text, QMessageBox::Ok);
        box.exec();
    });
}
