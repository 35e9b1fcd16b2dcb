#include "MessageBox.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
TMessageBox::Presenter& presenter()
{
    static TMessageBox::Presenter bound;
    return bound;
}
} // namespace

void TMessageBox::setPresenter(Presenter newPresenter)
{
    presenter() = std::move(newPresenter);
}

void TMessageBox::show(Icon icon, const QString& caption, const QString& text)
{
    if (presenter()) {
        presenter()(icon, caption, text);
        return;
    }
    QTextStream(stderr) << caption << u": " << text << Qt::endl;
}

void TMessageBox::showError(const QString& text)
{
    show(Icon::Error, QCoreApplication::applicationName(), text);
}
