#include "AdoptedProcesses.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>

namespace adopted {

using namespace std::chrono_literals;

bool adoptOrphans()
{
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

std::optional<int> waitForExit(platform::ProcessId pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        siginfo_t info{};
        // Until its parent ends the process is not this one's child: waitid fails with ECHILD.
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) == 0 &&
            info.si_pid == static_cast<pid_t>(pid)) {
            return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms);
    }
}

void end(platform::ProcessId pid)
{
    if (!platform::isProcessAlive(pid)) {
        waitForExit(pid, 0ms);
        return;
    }
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    waitForExit(pid, 5s);
}

} // namespace adopted
