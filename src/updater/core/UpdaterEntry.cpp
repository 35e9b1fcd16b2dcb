#include "UpdaterEntry.h"

#include "Prefetch.h"
#include "SupportBundle.h"
#include "distribution/FileManager.h"
#include "platform/Environment.h"
#include "shared/CommandLine.h"
#include "shared/ExitCode.h"
#include "shared/InstanceQueries.h"
#include "shared/LaunchIdentity.h"
#include "shared/MessageBox.h"
#include "shared/RunLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// What every run of the updater begins with: refuses a start without the launch token (false);
// otherwise points "VOLTARI_PATH", from which every installation folder is derived, at the
// program's folder.
bool enter(const TCommandLine& commandLine, const QString& executable)
{
    if (!commandLine.hasToken(launchToken)) {
        TMessageBox::show(TMessageBox::Icon::None, QCoreApplication::applicationName(),
                          QStringLiteral("Atualizador não pode ser iniciado diretamente."));
        return false;
    }
    platform::setEnvironmentVariable(
        "VOLTARI_PATH",
        QDir::toNativeSeparators(QFileInfo(executable).absolutePath() + u'/').toStdString());
    return true;
}

} // namespace

int runUpdaterEntry(const TCommandLine& commandLine, const QString& executable,
                    TAppInstances& instances, const std::function<void()>& initialize)
{
    if (!enter(commandLine, executable)) {
        return static_cast<int>(TExitCode::noLaunchToken);
    }
    if (!registerInstance(instances, true)) {
        TRunLog::write(
            QStringLiteral("ya hay un actualizador o un Brevant en ejecución: se le cede "
                           "el paso"));
        return static_cast<int>(TExitCode::ok);
    }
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

int runSupportBundleEntry(const TCommandLine& commandLine, const QString& executable)
{
    if (!enter(commandLine, executable)) {
        return static_cast<int>(TExitCode::noLaunchToken);
    }
    const QStringList& params = commandLine.params();
    // value() answers an empty string past the end of the list, so an option that comes last
    // selects the default name. The launch token right after the option counts as no name too, and
    // a relative name is resolved against the current folder.
    const QString named = params.value(params.indexOf(supportBundleOption) + 1);
    const QString zip = named.isEmpty() || named == launchToken
                            ? TSupportBundle::defaultFileName()
                            : QFileInfo(named).absoluteFilePath();
    TSupportBundle::write(zip, TFileManager());
    TRunLog::write(QStringLiteral("Paquete de soporte guardado en: ") +
                   QDir::toNativeSeparators(zip));
    return static_cast<int>(TExitCode::ok);
}
