#pragma once

#include <QString>
#include <functional>

class TAppInstances;
class TCommandLine;

// The updater program's entry: refuses to run without the launch token (exit code 2), points
// "VOLTARI_PATH" at the program's folder, registers as the only updater (a second one ends
// here with exit code 0) and runs `initialize`. Answers the exit code.
int runUpdaterEntry(const TCommandLine& commandLine, const QString& executable,
                    TAppInstances& instances, const std::function<void()>& initialize);

// The support bundle's entry: without a window, writes the bundle of the installation the
// program's folder belongs to (to the file after supportBundleOption, else the default name)
// and prints where. Refuses to run without the launch token, as the normal entry does (exit
// code 2).
int runSupportBundleEntry(const TCommandLine& commandLine, const QString& executable);

// The entry of an unattended prefetch (TPrefetch): the same refusal and folder, then the
// prefetch, which registers itself. Answers its exit code (TExitCode).
int runPrefetchEntry(const TCommandLine& commandLine, const QString& executable,
                     TAppInstances& instances);
