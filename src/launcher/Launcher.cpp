#include "Launcher.h"

#include "UpdaterDigest.h"
#include "UpdaterRenewal.h"
#include "shared/ExecApp.h"
#include "shared/ExitCode.h"
#include "shared/InstanceQueries.h"
#include "shared/LaunchIdentity.h"
#include "shared/LauncherPaths.h"
#include "shared/MessageBox.h"
#include "shared/RunLog.h"
#include "shared/UpdateAgentSetting.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>
#include <optional>
#include <stdexcept>

namespace {

// The digest the repository's updater must have, from the module beside the launcher.
std::optional<TFileDigest> trustedUpdaterDigest(const TLauncherPaths& paths,
                                                const QString& repositoryFile, QString& why)
{
    QLibrary module(paths.rootPath + updaterDigestModule);
    const auto find =
        reinterpret_cast<TTrustedUpdaterDigest>(module.resolve(trustedUpdaterDigestSymbol));
    if (find == nullptr) {
        why = module.errorString();
        return std::nullopt;
    }
    TFileDigest digest;
    // The updater's files are listed under their names in its repository folder.
    const QString fileUri = updaterRepositoryFolder + u'/' + QFileInfo(repositoryFile).fileName();
    if (!find(paths.sharedPath, repositoryFile, fileUri, digest, why)) {
        return std::nullopt;
    }
    return digest;
}

} // namespace

bool renewSharedUpdater(const TLauncherPaths& paths)
{
    return TUpdaterRenewal(paths,
                           [&paths](const QString& repositoryFile, QString& why) {
                               return trustedUpdaterDigest(paths, repositoryFile, why);
                           })
        .run();
}

TLauncher::TLauncher(const TAppInstances& instances, std::chrono::milliseconds restartPause)
    : fInstances(instances)
    , fRestartPause(restartPause)
{}

int TLauncher::run(const TCommandLine& commandLine, const QString& launcherExecutable)
{
    // The updater that asked for the restart is on its way out: give it about a second.
    if (commandLine.hasToken(restartToken)) {
        const TRunPhase wait(QStringLiteral("espera del actualizador anterior"));
        for (int check = 1; check <= restartChecks && isUpdaterRunning(fInstances); ++check) {
            if (check < restartChecks) {
                QThread::msleep(static_cast<unsigned long>(fRestartPause.count()));
            }
        }
    }
    const TLauncherPaths paths =
        TLauncherPaths::fromRoot(QFileInfo(launcherExecutable).absolutePath());
    if (commandLine.params().contains(supportBundleOption)) {
        // The updater in boot/shared writes the bundle, whatever state the installation is in:
        // nothing is renewed, so an updater that runs is no obstacle. It starts in this folder,
        // where a relative name of the zip is meant, with exactly these parameters (a name may
        // hold blanks).
        TExecApp runner;
        runner.startsOwnProgram();
        return runner.ExecAndWaitForExit(paths.sharedPath + updaterExeName,
                                         commandLine.params() + QStringList{launchToken});
    }
    const bool prefetch = commandLine.params().contains(prefetchOption);
    if (isUpdaterRunning(fInstances)) {
        if (prefetch) {
            return endPrefetch(TExitCode::updaterRunning);
        }
        TMessageBox::show(TMessageBox::Icon::Warning, QStringLiteral("Parar atualizador?"),
                          QStringLiteral("El actualizador está em execução. Deseja abortar sua "
                                         "execução?"));
        return 1;
    }

    if (!QDir().mkpath(paths.sharedPath)) {
        throw std::runtime_error(
            (QStringLiteral("No se pudo crear la carpeta ") + paths.sharedPath).toStdString());
    }
    // Without an updater in the repository, with one whose bytes are not the ones the release
    // vouches for or that does not start, the copy already in boot/shared is started.
    if (updateAgentName().isEmpty()) {
        TRunPhase copy(QStringLiteral("copia del actualizador"));
        renewSharedUpdater(paths);
        copy.finish();
    } else {
        // Nobody but the installation's update agent writes it; the agent renews the updater
        // after each version it lays out.
        TRunLog::write(QStringLiteral("el actualizador lo renueva el servicio de actualización"));
    }
    if (!QDir::setCurrent(paths.sharedPath)) {
        throw std::runtime_error(
            (QStringLiteral("No se pudo entrar en la carpeta ") + paths.sharedPath).toStdString());
    }
    const QString launchParams = joinUniqueParams({commandLine.joinedParams(), launchToken});
    TExecApp runner;
    runner.startsOwnProgram();
    if (prefetch) {
        // The updater prints on the standard output it inherits and ends the prefetch itself.
        return runner.ExecAndWaitForExit(paths.sharedPath + updaterExeName, launchParams);
    }
    runner.Exec(paths.sharedPath + updaterExeName, launchParams, 1);
    return 0;
}
