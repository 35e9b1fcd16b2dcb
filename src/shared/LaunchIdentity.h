#pragma once

#include <QString>

// What the launcher, the updater and the ERP client agree on.

// Appended by the launcher to the updater's parameters; the updater refuses to run without it.
inline const QString launchToken = QStringLiteral("-1E3CF590B71C4D1EA60F3039E84EE521");

// Marks a restart: the updater hands it to the launcher it restarts, which waits for that
// updater to leave and passes it on to the next one.
inline const QString restartToken = QStringLiteral("-RESTART");

// Asks for an unattended prefetch: the launcher and the updater run without any window, print
// their progress on standard output and end with a code of TExitCode; the client is not started.
inline const QString prefetchOption = QStringLiteral("--prefetch");

// Asks for the support bundle instead of a run, optionally followed by the zip's name: written
// without any window, its place printed on standard output.
inline const QString supportBundleOption = QStringLiteral("--support-bundle");

// Asks an updater only to start and end with 0, printing its name and version: the launcher
// tries a new updater so before it takes the old one's place.
inline const QString trialStartOption = QStringLiteral("--trial-start");

// Runs the updater as the machine's update agent (a service of the system, not started by the
// launcher): it serves the requests of the programs of every user of the installation.
inline const QString agentOption = QStringLiteral("--agent");
// The agent's name as a service of the system (Windows' service manager, the systemd units).
inline constexpr char agentServiceName[] = "imbriq-erp-agent";

// The desktop shortcut's parameters: the net service name and the ERP schema to start with.
inline const QString logonDatabaseParam = QStringLiteral("/LOGONDATABASE");
inline const QString schemaParam = QStringLiteral("/SCHEMA");

// Names the instance registry in which the updater, the launcher and the ERP client see each
// other.
inline const QString appInstanceId = QStringLiteral("FCF0FF11-A673-44D0-B7CA-9FB0D90C4A39");

inline const QString brevantExeName = QStringLiteral("brevant.exe");
inline const QString updaterExeName = QStringLiteral("Voltari.bootstrap.exe");
inline const QString launcherExeName = QStringLiteral("Brevant.exe");

// Where the repository holds the updater: the launcher renews boot/shared from it at every start.
inline const QString updaterRepositoryFolder =
    QStringLiteral("BREVANT-BOOTSTRAP/APP/Voltari.bootstrap");
