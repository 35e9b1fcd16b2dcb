#include "Launcher.h"
#include "platform/GroupSharing.h"
#include "shared/LaunchIdentity.h"
#include "shared/ProgramGuard.h"
#include "shared/RunLog.h"
#include "shared/widgets/WidgetMessageBoxes.h"

#include <QApplication>

namespace {

int runLauncher(const TCommandLine& commandLine)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(VOLTARI_VERSION));
    // In an installation its users' group shares, the updater the launcher copies into
    // boot/shared stays replaceable by the other members.
    platform::shareNewFilesWithGroupOf(QCoreApplication::applicationDirPath().toStdString());
    const TAppInstances instances(appInstanceId);
    return runGuarded(QStringLiteral("Brevant"), [&] {
        return TLauncher(instances).run(commandLine, QCoreApplication::applicationFilePath());
    });
}

} // namespace

int main(int argc, char* argv[])
{
    const TCommandLine commandLine = TCommandLine::current();
    // A prefetch or a support bundle may be asked for where there is no display at all (a
    // scheduled task, a remote shell): no GUI application is ever made.
    if (commandLine.params().contains(prefetchOption) ||
        commandLine.params().contains(supportBundleOption)) {
        QCoreApplication app(argc, argv);
        TRunLog::setEcho(true);
        return runLauncher(commandLine);
    }
    QApplication app(argc, argv);
    bindWidgetMessageBoxes();
    return runLauncher(commandLine);
}
