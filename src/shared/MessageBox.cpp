#include "MessageBox.h"

#include "RunLog.h"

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
    static const char* const kinds[] = {"mensaje", "información", "aviso", "error"};
    TRunLog::write(QStringLiteral("caja de %1 \"%2\": %3")
                       .arg(QString::fromUtf8(kinds[static_cast<int>(icon)]), caption, text));
    if (presenter()) {
        presenter()(icon, caption, text);
        return;
    }
    QTextStream(stderr) << caption << QStringLiteral(": ") << text << Qt::endl;
}

void TMessageBox::showError(const QString& text)
{
    show(Icon::Error, QCoreApplication::applicationName(), text);
}
