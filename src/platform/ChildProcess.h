#pragma once

#include "Processes.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class ProcessStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A program started by this process. Releasing the object only stops watching it: the program
// keeps running, also after this process ends.
class ChildProcess final {
public:
    // Starts `program` with `arguments` (the program itself not among them) and exactly the
    // `environment` entries ("name=value"), in the current folder, with above-normal priority
    // where the system allows it, handing over this process's standard input, output and error
    // and no other open handle. Raises
    // ProcessStartError with the system's message when the program cannot be started.
    static std::unique_ptr<ChildProcess> start(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& environment);

    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    ProcessId id() const;

    // Calls `onExit` with the exit code once the program has ended, on a thread of its own. A
    // program ended by a signal reports 128 plus the signal number.
    void watchExit(std::function<void(int exitCode)> onExit);

    // Stops watching and waits for the watching thread to finish; `onExit` is not called after.
    void stopWatching();

private:
    struct State;
    explicit ChildProcess(std::unique_ptr<State> state);
    std::unique_ptr<State> d_;
};

} // namespace platform
