#include "UpdaterEntry.h"

#include "Prefetch.h"
#include "shared/CommandLine.h"
#include "shared/ExitCode.h"
#include "shared/InstanceQueries.h"
#include "shared/LaunchIdentity.h"
#include "shared/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// What every run of the updater begins with: false when it must not run at all.
bool enter(const TCommandLine& commandLine, const QString& executable)
{
    if (!commandLine.hasToken(launchToken)) {
        TMessageBox::show(TMessageBox::Icon::None, QCoreApplication::applicationName(),
                          QStringLiteral("Atualizador não pode ser iniciado diretamente."));
        return false;
    }
    // Every installation folder is derived from this one.
    qputenv("VOLTARI_PATH",
            QDir::toNativeSeparators(QFileInfo(executable).absolutePath() + u'/').toLocal8Bit());
    return true;
}

} // namespace

int runUpdaterEntry(const TCommandLine& commandLine, const QString& executable,
                    TAppInstances& instances, const std::function<void()>& initialize)
{
    if (!enter(commandLine, executable)) {
        return static_cast<int>(TExitCode::noLaunchToken);
    }
    registerInstance(instances, true);
    initialize();
    return static_cast<int>(TExitCode::ok);
}

int runPrefetchEntry(const TCommandLine& commandLine, const QString& executable,
                     TAppInstances& instances)
{
    if (!enter(commandLine, executable)) {
        return endPrefetch(TExitCode::noLaunchToken);
    }
    return TPrefetch(commandLine, instances, executable).run();
}
