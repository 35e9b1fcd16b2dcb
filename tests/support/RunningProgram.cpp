#include "RunningProgram.h"

#include "Waiting.h"
#include "platform/Processes.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

void killProcess(platform::ProcessId pid)
{
#ifdef _WIN32
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
#else
    ::kill(static_cast<pid_t>(pid), SIGKILL);
#endif
}

std::vector<std::string> environmentWith(const std::vector<std::string>& extra)
{
    std::vector<std::string> environment = platform::currentEnvironment();
    for (const std::string& entry : extra) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(environment, [&](const std::string& old) { return old.starts_with(name); });
        environment.push_back(entry);
    }
    return environment;
}

RunningProgram::RunningProgram(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::vector<std::string>& extraEnvironment)
    : fProcess(platform::ChildProcess::start(program, arguments, environmentWith(extraEnvironment)))
{
    fProcess->watchExit([this](int exitCode) {
        fExitCode = exitCode;
        fEnded = true;
    });
}

RunningProgram::~RunningProgram()
{
    kill();
}

std::optional<int> RunningProgram::waitForExit(std::chrono::milliseconds timeout)
{
    if (!waitUntil([this] { return fEnded.load(); }, timeout)) {
        return std::nullopt;
    }
    return fExitCode.load();
}

void RunningProgram::kill()
{
    if (!fEnded) {
        killProcess(fProcess->id());
        waitForExit(std::chrono::seconds(10));
    }
}
