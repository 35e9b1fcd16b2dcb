#pragma once

#include "shared/AppInstances.h"
#include "shared/CommandLine.h"
#include "shared/LauncherPaths.h"

#include <QString>
#include <chrono>

// The launcher's work: wait for an updater that is restarting to leave, refresh the updater in
// boot/shared from the repository, and start it with the launcher's parameters and the launch
// token. Answers the process's exit code; errors of the start reach the caller. A prefetch
// (prefetchOption among the parameters) shows no box and waits for the updater, whose exit
// code it answers.
class TLauncher final {
public:
    static constexpr int restartChecks = 11;
    static constexpr std::chrono::milliseconds defaultRestartPause{100};

    TLauncher(const TAppInstances& instances,
              std::chrono::milliseconds restartPause = defaultRestartPause);

    int run(const TCommandLine& commandLine, const QString& launcherExecutable);

private:
    const TAppInstances& fInstances;
    std::chrono::milliseconds fRestartPause;
};

// Renews the updater in boot/shared from the repository (TUpdaterRenewal), with the digests the
// module beside the launcher trusts; true when boot/shared holds the repository's updater.
bool renewSharedUpdater(const TLauncherPaths& paths);
