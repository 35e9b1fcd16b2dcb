#include "core/UpdaterEntry.h"
#include "core/VoltariManager.h"
#include "core/ui/SplashForm.h"
#include "dbconfig/ui/DesktopWebBrowser.h"
#include "platform/GroupSharing.h"
#include "shared/InstanceQueries.h"
#include "shared/ProgramGuard.h"
#include "shared/RunLog.h"
#include "shared/widgets/WidgetMessageBoxes.h"
#include "tns/ui/SelecaoBase.h"

#include <QApplication>
#include <algorithm>

namespace {

// The support bundle needs no window and no display: an administrator may ask for it from a
// remote shell.
int writeSupportBundle(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Voltari.bootstrap"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VOLTARI_VERSION));
    TRunLog::setEcho(true);
    return runGuarded(QCoreApplication::applicationName(), [] {
        return runSupportBundleEntry(TCommandLine::current(),
                                     QCoreApplication::applicationFilePath());
    });
}

} // namespace

int main(int argc, char* argv[])
{
    if (std::find(argv, argv + argc, supportBundleParam.toStdString()) != argv + argc) {
        return writeSupportBundle(argc, argv);
    }
    QApplication app(argc, argv);
    // In an installation its users' group shares (the updater's folder, boot/shared, tells), the
    // store, downloads and version folders it makes stay writable by the other members.
    platform::shareNewFilesWithGroupOf(QCoreApplication::applicationDirPath().toStdString());
    QCoreApplication::setApplicationName(QStringLiteral("Voltari.bootstrap"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VOLTARI_VERSION));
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
