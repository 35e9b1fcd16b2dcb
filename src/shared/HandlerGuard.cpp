#include "HandlerGuard.h"

#include "MessageBox.h"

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
        TMessageBox::showError(errorMessage(std::current_exception()));
    }
    return false;
}
