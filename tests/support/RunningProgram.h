#pragma once

#include "platform/ChildProcess.h"

#include <atomic>
#include <chrono>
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

// This process's environment with `extra` entries added (an entry for an existing name
// replaces it).
std::vector<std::string> environmentWith(const std::vector<std::string>& extra);
