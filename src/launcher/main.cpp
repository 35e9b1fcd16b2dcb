#include "Launcher.h"
#include "shared/LaunchIdentity.h"
#include "shared/ProgramGuard.h"
#include "shared/widgets/WidgetMessageBoxes.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VOLTARI_VERSION));
    bindWidgetMessageBoxes();
    const TAppInstances instances(appInstanceId);
    return runGuarded(QStringLiteral("Brevant"), [&] {
        return TLauncher(instances).run(TCommandLine::current(),
                                        QCoreApplication::applicationFilePath());
    });
}
