#include "HandlerGuard.h"

#include "MessageBox.h"

#include <QCoreApplication>
#include <exception>

bool runHandler(const std::function<void()>& handler)
{
    QString message;
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = QStringLiteral("Error desconocido.");
    }
    TMessageBox::show(TMessageBox::Icon::Error, QCoreApplication::applicationName(), message);
    return false;
}
