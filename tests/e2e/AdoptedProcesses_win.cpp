#include "AdoptedProcesses.h"

#include <map>
#include <mutex>
#include <thread>
#include <windows.h>

namespace adopted {

namespace {

using namespace std::chrono_literals;

// Windows has no orphans to adopt; a job holds this process and every program it starts, and
// reports each new one at once, so its handle, and with it its exit code, is kept from the start.
class JobWatch {
public:
    static JobWatch& instance()
    {
        static JobWatch watch;
        return watch;
    }

    bool started() const { return fStarted; }

    HANDLE handle(platform::ProcessId pid)
    {
        const std::lock_guard lock(fMutex);
        const auto found = fProcesses.find(pid);
        return found == fProcesses.end() ? nullptr : found->second;
    }

private:
    JobWatch()
    {
        const HANDLE job = CreateJobObjectW(nullptr, nullptr);
        fPort = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
        JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{};
        association.CompletionKey = job;
        association.CompletionPort = fPort;
        fStarted = job != nullptr && fPort != nullptr &&
                   SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation,
                                           &association, sizeof association) &&
                   AssignProcessToJobObject(job, GetCurrentProcess());
        if (fStarted) {
            std::thread([this] { watch(); }).detach();
        }
    }

    void watch()
    {
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        while (GetQueuedCompletionStatus(fPort, &message, &key, &detail, INFINITE)) {
            if (message != JOB_OBJECT_MSG_NEW_PROCESS) {
                continue;
            }
            const auto pid = static_cast<platform::ProcessId>(reinterpret_cast<ULONG_PTR>(detail));
            const HANDLE process =
                OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                            FALSE, static_cast<DWORD>(pid));
            if (process != nullptr) {
                const std::lock_guard lock(fMutex);
                const auto [at, added] = fProcesses.emplace(pid, process);
                if (!added) {
                    CloseHandle(at->second);
                    at->second = process;
                }
            }
        }
    }

    HANDLE fPort = nullptr;
    bool fStarted = false;
    std::mutex fMutex;
    std::map<platform::ProcessId, HANDLE> fProcesses;
};

} // namespace

bool adoptOrphans()
{
    return JobWatch::instance().started();
}

std::optional<int> waitForExit(platform::ProcessId pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    HANDLE process = JobWatch::instance().handle(pid);
    while (process == nullptr && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        process = JobWatch::instance().handle(pid);
    }
    if (process == nullptr) {
        return std::nullopt;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (WaitForSingleObject(process, static_cast<DWORD>(std::max(left.count(), 0LL))) !=
        WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return static_cast<int>(code);
}

void end(platform::ProcessId pid)
{
    if (const HANDLE process = JobWatch::instance().handle(pid)) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
    }
}

} // namespace adopted
