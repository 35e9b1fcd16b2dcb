#include "core/UpdaterEntry.h"
#include "core/VoltariManager.h"
#include "core/ui/SplashForm.h"
#include "dbconfig/ui/DesktopWebBrowser.h"
#include "shared/InstanceQueries.h"
#include "shared/LaunchIdentity.h"
#include "shared/ProgramGuard.h"
#include "shared/RunLog.h"
#include "shared/widgets/WidgetMessageBoxes.h"
#include "tns/ui/SelecaoBase.h"

#include <QApplication>

namespace {

void nameProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("Voltari.bootstrap"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VOLTARI_VERSION));
}

} // namespace

int main(int argc, char* argv[])
{
    // A prefetch may run where there is no display at all: no GUI application is ever made, and
    // nothing that would show a window is bound.
    if (TCommandLine::current().params().contains(prefetchOption)) {
        QCoreApplication app(argc, argv);
        nameProgram();
        TRunLog::setEcho(true);
        return runGuarded(QCoreApplication::applicationName(), [] {
            return runPrefetchEntry(TCommandLine::current(),
                                    QCoreApplication::applicationFilePath(), processInstances());
        });
    }
    QApplication app(argc, argv);
    nameProgram();
    bindWidgetMessageBoxes();
    bindDesktopWebBrowser();
    // Declared after the application object: the splash goes first on every way out.
    const TSplashBinding splash = TSplashForm::registerAsSplash();
    TVoltariManager::setSelectionDialog(&TfSelecaoBase::getDefaultConnection);
    return runGuarded(QCoreApplication::applicationName(), [] {
        return runUpdaterEntry(TCommandLine::current(), QCoreApplication::applicationFilePath(),
                               processInstances(), InitializeX);
    });
}
