#include "agent/AgentProgram.h"
#include "core/UpdaterEntry.h"
#include "core/VoltariManager.h"
#include "core/ui/SplashForm.h"
#include "dbconfig/ui/DesktopWebBrowser.h"
#include "platform/GroupSharing.h"
#include "platform/ParentConsole.h"
#include "platform/ProcessEnd.h"
#include "platform/ServiceHost.h"
#include "shared/InstanceQueries.h"
#include "shared/LaunchIdentity.h"
#include "shared/ProgramGuard.h"
#include "shared/RunLog.h"
#include "shared/widgets/QtSpanishTexts.h"
#include "shared/widgets/WidgetMessageBoxes.h"
#include "tns/ui/SelecaoBase.h"

#include <QApplication>
#include <QIcon>
#include <QTextStream>

namespace {

// Once the application object is made.
void prepareProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("Voltari.bootstrap"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VOLTARI_VERSION));
    // In an installation its users' group shares (the updater's folder, boot/shared, tells), the
    // store, downloads and version folders it makes stay writable by the other members.
    platform::shareNewFilesWithGroupOf(QCoreApplication::applicationDirPath().toStdString());
}

// A prefetch or a support bundle may be asked for where there is no display at all (a
// scheduled task, a remote shell): no GUI application is ever made, nothing that would show a
// window is bound, and the run log's lines go to standard output too.
int runWithoutWindows(int argc, char* argv[], const std::function<int()>& body)
{
    platform::useParentConsole();
    QCoreApplication app(argc, argv);
    prepareProgram();
    TRunLog::setEcho(true);
    return runGuarded(QCoreApplication::applicationName(), body);
}

int runUpdater(int argc, char* argv[])
{
    const QStringList params = TCommandLine::current().params();
    if (params.contains(trialStartOption)) {
        // Started at all, with every library it needs: the launcher's question is answered.
        QCoreApplication app(argc, argv);
        prepareProgram();
        QTextStream(stdout) << QCoreApplication::applicationName() << u' '
                            << QCoreApplication::applicationVersion() << Qt::endl;
        return 0;
    }
    if (params.contains(prefetchOption)) {
        return runWithoutWindows(argc, argv, [] {
            return runPrefetchEntry(TCommandLine::current(),
                                    QCoreApplication::applicationFilePath(), processInstances());
        });
    }
    if (params.contains(agentOption)) {
        // On Windows the service manager runs the agent; a stop request ends its event loop.
        return platform::runAsSystemService(
            agentServiceName,
            [&] {
                return runWithoutWindows(argc, argv, [] {
                    return runUpdateAgent(QCoreApplication::applicationFilePath());
                });
            },
            [] {
                if (QCoreApplication* app = QCoreApplication::instance()) {
                    QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
                }
            });
    }
    if (params.contains(supportBundleOption)) {
        return runWithoutWindows(argc, argv, [] {
            return runSupportBundleEntry(TCommandLine::current(),
                                         QCoreApplication::applicationFilePath());
        });
    }
    QApplication app(argc, argv);
    prepareProgram();
    installQtSpanishTexts();
    // The style's own icons. Asking the desktop's icon theme first walks every folder of the
    // theme for each icon the windows show (hundreds of folders, thousands of file look-ups)
    // before the selection dialog can appear. An empty list would stand for the system's
    // folders: the one folder named is among the program's resources and holds no theme.
    QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
    bindWidgetMessageBoxes();
    bindDesktopWebBrowser();
    // Declared after the application object: the splash goes first on every way out.
    const TSplashBinding splash = TSplashForm::registerAsSplash();
    TVoltariManager::setSelectionDialog([](TSQLOracleConnection& R, bool aAbreParaSelecao,
                                           std::shared_ptr<TOracleSession>& session) {
        return TfSelecaoBase::getDefaultConnection(R, aAbreParaSelecao, &session);
    });
    return runGuarded(QCoreApplication::applicationName(), [] {
        return runUpdaterEntry(TCommandLine::current(), QCoreApplication::applicationFilePath(),
                               processInstances(), InitializeX);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    // The updater's threads (downloads, digests, the client's watch) may still be blocked when
    // it is done.
    platform::endProcess(runUpdater(argc, argv));
}
