#include "ChildProcess.h"
#include "CommandLineSyntax.h"
#include "EnvironmentBlock.h"
#include "WideText.h"

#include <thread>
#include <windows.h>

namespace platform {
namespace {

[[noreturn]] void throwStartError(const std::string& program, DWORD error)
{
    throw ProcessStartError(program + ": " + systemMessage(error));
}

} // namespace

struct ChildProcess::State {
    ProcessId pid = 0;
    HANDLE process = nullptr;
    // Manual reset, so that the watcher sees it however late it looks.
    HANDLE stopEvent = nullptr;
    std::thread watcher;

    ~State()
    {
        if (process != nullptr) {
            CloseHandle(process);
        }
        if (stopEvent != nullptr) {
            CloseHandle(stopEvent);
        }
    }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state)
    : d_(std::move(state))
{}

ChildProcess::~ChildProcess()
{
    stopWatching();
}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::vector<std::string>& environment)
{
    std::wstring commandLine = widen(quoteArgument(program));
    for (const std::string& argument : arguments) {
        commandLine += L' ';
        commandLine += widen(quoteArgument(argument));
    }
    std::vector<std::wstring> wideEnvironment;
    wideEnvironment.reserve(environment.size());
    for (const std::string& entry : environment) {
        wideEnvironment.push_back(widen(entry));
    }
    std::wstring environmentBlock = makeEnvironmentBlock(wideEnvironment);

    auto state = std::make_unique<State>();
    state->stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->stopEvent == nullptr) {
        throwStartError(program, GetLastError());
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    // Started suspended so that the program runs at the raised priority from its first
    // instruction.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, environmentBlock.data(),
                        nullptr, &startup, &created)) {
        throwStartError(program, GetLastError());
    }
    // Where the system refuses the priority, the program runs at normal priority.
    SetPriorityClass(created.hProcess, ABOVE_NORMAL_PRIORITY_CLASS);
    if (ResumeThread(created.hThread) == static_cast<DWORD>(-1)) {
        const DWORD error = GetLastError();
        TerminateProcess(created.hProcess, 1);
        CloseHandle(created.hThread);
        CloseHandle(created.hProcess);
        throwStartError(program, error);
    }
    CloseHandle(created.hThread);
    state->process = created.hProcess;
    state->pid = created.dwProcessId;
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

ProcessId ChildProcess::id() const
{
    return d_->pid;
}

void ChildProcess::watchExit(std::function<void(int exitCode)> onExit)
{
    stopWatching();
    ResetEvent(d_->stopEvent);
    d_->watcher = std::thread([state = d_.get(), onExit = std::move(onExit)] {
        // When both are signalled the lower index wins: a stop is never followed by onExit.
        const HANDLE handles[] = {state->stopEvent, state->process};
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
            return;
        }
        DWORD exitCode = 0;
        if (GetExitCodeProcess(state->process, &exitCode)) {
            onExit(static_cast<int>(exitCode));
        }
    });
}

void ChildProcess::stopWatching()
{
    if (!d_->watcher.joinable()) {
        return;
    }
    SetEvent(d_->stopEvent);
    d_->watcher.join();
}

} // namespace platform
