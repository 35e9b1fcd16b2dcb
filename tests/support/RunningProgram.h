#pragma once

#include "platform/ChildProcess.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A program a test started. It is killed when the test is done with it.
class RunningProgram final {
public:
    // Starts `program` with this process's environment plus `extraEnvironment` entries.
    RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnvironment = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    platform::ProcessId pid() const { return fProcess->id(); }

    // The exit code once the program has ended, waiting at most `timeout` for it.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    void kill();

private:
    std::unique_ptr<platform::ChildProcess> fProcess;
    std::atomic_bool fEnded{false};
    std::atomic_int fExitCode{0};
};

// Ends a process by its id.
void killProcess(platform::ProcessId pid);

// Starts `program` with exactly `environment` and waits for its end: its exit code, or -1 (and a
// test failure) when it did not end within 20 seconds.
int runToEnd(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment);

// The lines of the file a helper program reported to that begin with `prefix`, without it.
std::vector<std::string> reportLines(const std::filesystem::path& file, const std::string& prefix);

// Whether this program runs under Wine rather than Windows.
bool runsUnderWine();

// The environment entries a started program reported, without those Wine puts into every
// program's environment (WINE..., SystemDrive, SystemRoot) whatever it was started with. Windows
// and Linux hand the environment over unchanged, so elsewhere nothing is left out.
std::vector<std::string> withoutEntriesWineAdds(std::vector<std::string> entries);

// This process's environment with `extra` entries added (an entry for an existing name
// replaces it).
std::vector<std::string> environmentWith(const std::vector<std::string>& extra);
