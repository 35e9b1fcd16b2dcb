#include "WidgetMessageBoxes.h"

#include "DialogOwner.h"
#include "shared/MessageBox.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGridLayout>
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

// Wide enough for its title: a short text would make a box whose title bar cuts its caption
// (the selection dialog's warnings carry the dialog's long title).
void fitTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    // Room beside the caption for the title bar's icon and buttons.
    constexpr int titleBarExtras = 120;
    QFont caption = box.font();
    caption.setBold(true);
    const int width = QFontMetrics(caption).horizontalAdvance(box.windowTitle()) + titleBarExtras;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

void showWidgetMessageBox(TMessageBox::Icon icon, const QString& caption, const QString& text)
{
    const QMessageBox::Icon shown = icon == TMessageBox::Icon::Error     ? QMessageBox::Critical
                                    : icon == TMessageBox::Icon::Warning ? QMessageBox::Warning
                                    : icon == TMessageBox::Icon::Information
                                        ? QMessageBox::Information
                                        : QMessageBox::NoIcon;
    QMessageBox box(shown, caption, text, QMessageBox::Ok, dialogOwner());
    copyOnRequest(box);
    fitTitle(box);
    box.exec();
}

void bindWidgetMessageBoxes()
{
    TMessageBox::setPresenter(showWidgetMessageBox);
}
