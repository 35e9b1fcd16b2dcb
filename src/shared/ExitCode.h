#pragma once

#include <QString>

// The exit codes of both programs. ok, unhandledError and noLaunchToken hold for every run; the
// others tell the kinds of failure of an unattended prefetch (`Brevant.exe --prefetch`) apart,
// for the tools that schedule it. README lists them.
enum class TExitCode {
    ok = 0,
    // An error stopped the run; its message was shown (printed in a prefetch).
    unhandledError = 1,
    // The updater was started without the launch token.
    noLaunchToken = 2,
    badParameters = 3,
    // Another updater runs: the prefetch touched nothing.
    updaterRunning = 4,
    // The net service name is unknown, the logon was refused or the schema cannot be read.
    databaseUnreadable = 5,
    noRecipe = 6,
    damagedDownloads = 7,
    diskFull = 8,
    // A client of the installation runs, whose files must not change under it.
    clientRunning = 9,
    // The update ended in another way (a recipe without artefacts).
    otherFailure = 10,
    // The installation's update agent could not be reached or stopped answering.
    updateAgentUnavailable = 11,
};

// What the code tells, in the words a prefetch ends with.
QString exitCodeMeaning(TExitCode code);

// Ends an unattended prefetch: writes its outcome and the code as the run's last line of its own,
// and answers the code as a number.
int endPrefetch(TExitCode code);
