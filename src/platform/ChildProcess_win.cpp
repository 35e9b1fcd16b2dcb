/*
 * Starts programs with CreateProcessW and reports their end from a waiting thread. start joins the
 * arguments into one command line, builds the environment block and hands over duplicates of the
 * standard handles through an attribute list that limits inheritance to them. State keeps the
 * process handle for the watcher, which waits on it together with a stop event. stopWatching sets
 * that event and joins the thread; the destructor does so before State closes both handles.
 */
#include "ChildProcess.h"
#include "CommandLineSyntax.h"
#include "EnvironmentBlock.h"
#include "WideText.h"

#include <iterator>
#include <thread>
#include <vector>
#include <windows.h>

namespace platform {
namespace {

// Takes the code as a parameter because calls made before the throw, such as CloseHandle, can
// replace the last error.
[[noreturn]] void throwStartError(const std::string& program, DWORD error)
{
    throw ProcessStartError(program + ": " + systemMessage(error));
}

// Inheritable copies of this process's standard handles, the only handles a started program
// inherits: what it prints goes where this process's output goes (a console, or the file or
// pipe a scheduler redirected it to), as on every system.
class StandardHandles final {
public:
    StandardHandles()
    {
        const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        // A standard handle that is absent or cannot be duplicated is left out of the list. The
        // order of `ids` fixes the places in fCopies that fill reads: input, output, error.
        for (std::size_t i = 0; i < std::size(ids); ++i) {
            const HANDLE own = GetStdHandle(ids[i]);
            if (own != nullptr && own != INVALID_HANDLE_VALUE &&
                DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &fCopies[i], 0, TRUE,
                                DUPLICATE_SAME_ACCESS)) {
                fInherited.push_back(fCopies[i]);
            }
        }
        if (fInherited.empty()) {
            return;
        }
        // This first call only reports the bytes needed; the second sets up the list in a buffer
        // of that size.
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        fAttributes.resize(size);
        fList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(fAttributes.data());
        if (!InitializeProcThreadAttributeList(fList, 1, 0, &size)) {
            fList = nullptr;
            return;
        }
        // The list keeps a pointer to the elements of fInherited, not a copy, so the vector must
        // stay unchanged until the process is created.
        if (!UpdateProcThreadAttribute(fList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                       fInherited.data(), fInherited.size() * sizeof(HANDLE),
                                       nullptr, nullptr)) {
            DeleteProcThreadAttributeList(fList);
            fList = nullptr;
        }
    }

    ~StandardHandles()
    {
        if (fList != nullptr) {
            DeleteProcThreadAttributeList(fList);
        }
        for (const HANDLE copy : fInherited) {
            CloseHandle(copy);
        }
    }

    StandardHandles(const StandardHandles&) = delete;
    StandardHandles& operator=(const StandardHandles&) = delete;

    // Whether the program inherits them; without a list that names them alone nothing is
    // inherited.
    bool handedOver() const { return fList != nullptr; }

    void fill(STARTUPINFOEXW& startup) const
    {
        if (!handedOver()) {
            return;
        }
        startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = fCopies[0];
        startup.StartupInfo.hStdOutput = fCopies[1];
        startup.StartupInfo.hStdError = fCopies[2];
        startup.lpAttributeList = fList;
    }

private:
    HANDLE fCopies[3] = {nullptr, nullptr, nullptr};
    std::vector<HANDLE> fInherited;
    std::vector<char> fAttributes;
    LPPROC_THREAD_ATTRIBUTE_LIST fList = nullptr;
};

} // namespace

// While `process` is open, the exit code stays readable after the program has ended and the system
// does not give its id to another process.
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
    // CreateProcessW gets no separate application name, so it takes the program from the start of
    // this text; quoting keeps a path with blanks in one piece. The string is not const because
    // the call may write into it.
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
    // Has to live until CreateProcessW returns, since `startup` points to its list and handles.
    // Its copies are closed when start ends; the program has its own by then.
    const StandardHandles standard;
    STARTUPINFOEXW startup{};
    // The size of the extended structure, as EXTENDED_STARTUPINFO_PRESENT requires.
    startup.StartupInfo.cb = sizeof startup;
    standard.fill(startup);
    PROCESS_INFORMATION created{};
    // Started suspended so that the program runs at the raised priority from its first
    // instruction.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, standard.handedOver(),
                        CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                            EXTENDED_STARTUPINFO_PRESENT,
                        environmentBlock.data(), nullptr, &startup.StartupInfo, &created)) {
        throwStartError(program, GetLastError());
    }
    // Where the system refuses the priority, the program runs at normal priority.
    SetPriorityClass(created.hProcess, ABOVE_NORMAL_PRIORITY_CLASS);
    // A program that cannot be resumed would stay suspended for good, so it is ended before the
    // error is raised.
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
    // The event stays set after an earlier stop and would end the new watcher at once.
    ResetEvent(d_->stopEvent);
    d_->watcher = std::thread([state = d_.get(), onExit = std::move(onExit)] {
        // When both are signalled the lower index wins: a stop is never followed by onExit.
        const HANDLE handles[] = {state->stopEvent, state->process};
        // Only index 1, the process, goes on to onExit; a stop and a failed wait both end the
        // thread silently.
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
    // Waits for an onExit that is already running. onExit itself must therefore not call this or
    // destroy the object: the thread would be joining itself.
    d_->watcher.join();
}

} // namespace platform
