#include "HandlerGuard.h"

#include "MessageBox.h"

#include <QCoreApplication>
#include <exception>

QString errorMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& raised) {
        return QString::fromUtf8(raised.what());
    } catch (...) {
        return QStringLiteral("Error desconocido.");
    }
}

bool runHandler(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        TMessageBox::show(TMessageBox::Icon::Error, QCoreApplication::applicationName(),
                          errorMessage(std::current_exception()));
    }
    return false;
}
