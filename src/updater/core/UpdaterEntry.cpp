#include "UpdaterEntry.h"

#include "shared/CommandLine.h"
#include "shared/InstanceQueries.h"
#include "shared/LaunchIdentity.h"
#include "shared/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

int runUpdaterEntry(const TCommandLine& commandLine, const QString& executable,
                    TAppInstances& instances, const std::function<void()>& initialize)
{
    if (!commandLine.hasToken(launchToken)) {
        TMessageBox::show(TMessageBox::Icon::None, QCoreApplication::applicationName(),
                          QStringLiteral("Atualizador não pode ser iniciado diretamente."));
        return 2;
    }
    // Every installation folder is derived from this one.
    qputenv("VOLTARI_PATH",
            QDir::toNativeSeparators(QFileInfo(executable).absolutePath() + u'/').toLocal8Bit());
    registerInstance(instances, true);
    initialize();
    return 0;
}
