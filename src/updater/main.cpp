#include "core/SplashForm.h"
#include "dbconfig/DesktopWebBrowser.h"
#include "shared/ProgramGuard.h"
#include "shared/widgets/WidgetMessageBoxes.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VOLTARI_VERSION));
    bindWidgetMessageBoxes();
    bindDesktopWebBrowser();
    TSplashForm::registerAsSplash();
    return runGuarded(QStringLiteral("Voltari.bootstrap"), [] { return 0; });
}
