#include "Launcher.h"
#include "platform/GroupSharing.h"
#include "shared/LaunchIdentity.h"
#include "shared/ProgramGuard.h"
#include "shared/widgets/WidgetMessageBoxes.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VOLTARI_VERSION));
    // In an installation its users' group shares, the updater the launcher copies into
    // boot/shared stays replaceable by the other members.
    platform::shareNewFilesWithGroupOf(QCoreApplication::applicationDirPath().toStdString());
    bindWidgetMessageBoxes();
    const TAppInstances instances(appInstanceId);
    return runGuarded(QStringLiteral("Brevant"), [&] {
        return TLauncher(instances).run(TCommandLine::current(),
                                        QCoreApplication::applicationFilePath());
    });
}
