#include "Launcher.h"
#include "LauncherBoxes.h"
#include "platform/GroupSharing.h"
#include "platform/ParentConsole.h"
#include "shared/LaunchIdentity.h"
#include "shared/MessageBox.h"
#include "shared/ProgramGuard.h"
#include "shared/RunLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QList>
#include <QTextStream>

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

// Without the module (a damaged installation) the boxes, already in the run log, go to the error
// output.
void showBoxes(int& argc, char** argv, const QString& folder, const QList<TLauncherBox>& boxes)
{
    QLibrary module(QDir(folder).filePath(launcherBoxesModule));
    if (const auto show =
            reinterpret_cast<TShowLauncherBoxes>(module.resolve(showLauncherBoxesSymbol))) {
        show(argc, argv, boxes);
        return;
    }
    QTextStream error(stderr);
    error << module.errorString() << Qt::endl;
    for (const TLauncherBox& box : boxes) {
        error << box.caption << QStringLiteral(": ") << box.text << Qt::endl;
    }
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
    if (unattended) {
        platform::useParentConsole();
    }
    QList<TLauncherBox> boxes;
    QString folder;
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
        folder = QCoreApplication::applicationDirPath();
    }
    if (!boxes.isEmpty()) {
        showBoxes(argc, argv, folder, boxes);
    }
    return exitCode;
}
