#include "ProgramGuard.h"

#include "HandlerGuard.h"
#include "MessageBox.h"

int runGuarded(const QString& caption, const std::function<int()>& body)
{
    try {
        return body();
    } catch (...) {
        TMessageBox::show(TMessageBox::Icon::Error, caption,
                          errorMessage(std::current_exception()));
    }
    return 1;
}
