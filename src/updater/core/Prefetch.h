#pragma once

#include "shared/CommandLine.h"
#include "shared/ExitCode.h"

#include <QString>
#include <optional>

class TAppInstances;
class TDatabaseSelection;
struct TSQLOracleConnection;

// The unattended prefetch (`--prefetch /LOGONDATABASE=NAME /SCHEMA=NAME`), for software
// distribution and scheduled tasks: without any window, it logs on to the database with the
// system's account and brings the release of the schema's version into the repository and its
// version folder, as an update run does, with the host configuration the selection would use.
// The client is never started. Progress and failures go to the run log, and with its echo to
// standard output. Registers as the only updater; it gives way to any registered program
// without disturbing it.
class TPrefetch final {
public:
    // `executable`: this updater's program file, to tell whether the repository brought a newer
    // one.
    TPrefetch(TCommandLine commandLine, TAppInstances& instances, QString executable);

    // The whole prefetch; answers the exit code after its last line.
    int run();

private:
    TExitCode prefetch();
    std::optional<TExitCode> readParameters();
    TExitCode update();
    // The choice the selection would make for the parameters' names, logged on to; nothing when
    // the database or the schema cannot be read, whose reason is written.
    std::optional<TSQLOracleConnection> choose(TDatabaseSelection& selection);
    bool newUpdaterArrived(const QString& repositoryPath) const;

    TCommandLine fCommandLine;
    TAppInstances& fInstances;
    QString fExecutable;
    QString fLogonDatabase;
    QString fSchema;
};
