#include "ProgramGuard.h"

#include "MessageBox.h"

#include <exception>

int runGuarded(const QString& caption, const std::function<int()>& body)
{
    try {
        return body();
    } catch (const std::exception& error) {
        TMessageBox::show(TMessageBox::Icon::Error, caption, QString::fromUtf8(error.what()));
    } catch (...) {
        TMessageBox::show(TMessageBox::Icon::Error, caption, QStringLiteral("Error desconocido."));
    }
    return 1;
}
