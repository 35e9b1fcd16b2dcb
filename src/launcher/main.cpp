#include "Launcher.h"
#include "shared/LaunchIdentity.h"
#include "shared/ProgramGuard.h"
#include "shared/RunLog.h"
#include "shared/widgets/WidgetMessageBoxes.h"

#include <QApplication>

namespace {

int runLauncher(const TCommandLine& commandLine)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(VOLTARI_VERSION));
    const TAppInstances instances(appInstanceId);
    return runGuarded(QStringLiteral("Brevant"), [&] {
        return TLauncher(instances).run(commandLine, QCoreApplication::applicationFilePath());
    });
}

} // namespace

int main(int argc, char* argv[])
{
    const TCommandLine commandLine = TCommandLine::current();
    // A prefetch may run where there is no display at all: no GUI application is ever made.
    if (commandLine.params().contains(prefetchOption)) {
        QCoreApplication app(argc, argv);
        TRunLog::setEcho(true);
        return runLauncher(commandLine);
    }
    QApplication app(argc, argv);
    bindWidgetMessageBoxes();
    return runLauncher(commandLine);
}
