#include "Launcher.h"
#include "platform/GroupSharing.h"
#include "shared/LaunchIdentity.h"
#include "shared/MessageBox.h"
#include "shared/ProgramGuard.h"
#include "shared/RunLog.h"
#include "shared/widgets/WidgetMessageBoxes.h"

#include <QApplication>
#include <QList>
#include <tuple>

namespace {

using Box = std::tuple<TMessageBox::Icon, QString, QString>;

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
    const bool unattended = commandLine.params().contains(prefetchOption) ||
                            commandLine.params().contains(supportBundleOption);
    // The launcher shows no window on its way to the updater, and the user waits for that
    // hand-over: a GUI application (display connection, fonts, styles) is made only when a box
    // has to be shown, and every box ends the launcher, so they are shown once its work is done.
    QList<Box> boxes;
    int exitCode = 0;
    {
        QCoreApplication app(argc, argv);
        if (unattended) {
            TRunLog::setEcho(true);
        } else {
            TMessageBox::setPresenter(
                [&boxes](TMessageBox::Icon icon, const QString& caption, const QString& text) {
                    boxes.append({icon, caption, text});
                });
        }
        exitCode = runLauncher(commandLine);
    }
    if (!boxes.isEmpty()) {
        QApplication app(argc, argv);
        for (const auto& [icon, caption, text] : std::as_const(boxes)) {
            showWidgetMessageBox(icon, caption, text);
        }
    }
    return exitCode;
}
