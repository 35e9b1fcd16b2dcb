#include "WidgetMessageBoxes.h"

#include "DialogOwner.h"
#include "shared/MessageBox.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QShortcut>

namespace {

// Ctrl+C copies the box as Windows' own boxes do, on every platform, so that a user can paste an
// error into a support request.
void copyOnRequest(QMessageBox& box)
{
    auto* copy = new QShortcut(QKeySequence::Copy, &box);
    QObject::connect(copy, &QShortcut::activated, &box, [&box] {
        const QString separator = QStringLiteral("---------------------------\n");
        QString text =
            separator + box.windowTitle() + u'\n' + separator + box.text() + u'\n' + separator;
        const QList<QAbstractButton*> buttons = box.buttons();
        for (const QAbstractButton* button : buttons) {
            text += button->text() + QStringLiteral("   ");
        }
        QGuiApplication::clipboard()->setText(text + u'\n' + separator);
    });
}

} // namespace

void bindWidgetMessageBoxes()
{
    TMessageBox::setPresenter([](TMessageBox::Icon icon, const QString& caption,
                                 const QString& text) {
        const QMessageBox::Icon shown = icon == TMessageBox::Icon::Error     ? QMessageBox::Critical
                                        : icon == TMessageBox::Icon::Warning ? QMessageBox::Warning
                                        : icon == TMessageBox::Icon::Information
                                            ? QMessageBox::Information
                                            : QMessageBox::NoIcon;
        QMessageBox box(shown, caption, text, QMessageBox::Ok, dialogOwner());
        copyOnRequest(box);
        box.exec();
    });
}
