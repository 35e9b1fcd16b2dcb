#include "ProgramGuard.h"

#include "CommandLine.h"
#include "ExitCode.h"
#include "HandlerGuard.h"
#include "MessageBox.h"
#include "RunLog.h"

#include <QCoreApplication>

int runGuarded(const QString& caption, const std::function<int()>& body)
{
    TRunLog::begin(caption, QCoreApplication::applicationVersion(),
                   TCommandLine::current().params());
    int exitCode = static_cast<int>(TExitCode::unhandledError);
    try {
        exitCode = body();
    } catch (...) {
        TMessageBox::show(TMessageBox::Icon::Error, caption,
                          errorMessage(std::current_exception()));
    }
    TRunLog::end(exitCode);
    return exitCode;
}
