#pragma once

#include "AppInstances.h"

#include <QString>

// Whether the updater may show its splash; set when it registers.
bool splashEnabled();
void setSplashEnabled(bool enabled);

// The registry of the updater, the launcher and the ERP client, opened once per process.
TAppInstances& processInstances();

// Sets splashEnabled and registers this process as the only updater: false for a second one,
// which has brought the first one's window to the front and is to end with exit code 0.
[[nodiscard]] bool registerInstance(TAppInstances& instances, bool aShowSplash);

// Whether another registered process runs the program `exeName` (case ignored). The calling
// process is never reported.
bool isProcessRegistered(const TAppInstances& instances, const QString& exeName);
bool isBrevantRunning(const TAppInstances& instances);
bool isUpdaterRunning(const TAppInstances& instances);

// The file name of the program a running process runs, or empty.
QString processNameFromPid(platform::ProcessId pid);
