#include "EnvironmentBlock.h"
#include "Processes.h"
#include "WideText.h"

#include <memory>
#include <windows.h>
// These build on windows.h.
#include <shellapi.h>
#include <tlhelp32.h>

namespace platform {
namespace {

// OpenProcess reports failure as null, which unique_ptr never hands to its deleter, so no check is
// needed here. A handle that fails as INVALID_HANDLE_VALUE, like the snapshot below, does not fit
// this type.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using ProcessHandle = std::unique_ptr<void, HandleCloser>;

// A handle on the process while it runs. An ended process keeps its id and its object as long
// as anyone holds a handle on it, so opening it is not enough.
ProcessHandle openRunning(ProcessId pid)
{
    if (ProcessHandle process{
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid)}) {
        // A process object becomes signalled when the process ends, so a wait of 0 ms that times
        // out means it still runs.
        if (WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
            return process;
        }
        return nullptr;
    }
    // Waiting may be refused where querying is not; then the exit code tells, except for a
    // program that chose STILL_ACTIVE as its exit code.
    ProcessHandle process{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)};
    DWORD exitCode = 0;
    if (process && GetExitCodeProcess(process.get(), &exitCode) && exitCode == STILL_ACTIVE) {
        return process;
    }
    return nullptr;
}

} // namespace

ProcessId currentProcessId()
{
    return GetCurrentProcessId();
}

std::vector<ProcessId> runningProcessIds()
{
    std::vector<ProcessId> ids;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return ids;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        ids.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return ids;
}

std::string executablePath(ProcessId pid)
{
    const ProcessHandle process = openRunning(pid);
    if (!process) {
        return {};
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // Goes in as the buffer's size in characters and comes back as the path's length without
        // the terminating zero. The buffer grows from 260 by doubling; 33280 is the first size
        // past the limit below and so the last one tried.
        auto size = static_cast<DWORD>(path.size());
        if (QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) {
            path.resize(size);
            break;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768) {
            return {};
        }
        path.resize(path.size() * 2);
    }
    return narrow(path);
}

std::string startedProgramPath(ProcessId)
{
    // Another user's command line lies in memory that only that user may read.
    return {};
}

std::string executableFileName(ProcessId pid)
{
    const std::string path = executablePath(pid);
    // With no separator, npos + 1 wraps to 0, so an empty path gives an empty name.
    return path.substr(path.find_last_of("\\/") + 1);
}

bool isProcessAlive(ProcessId pid)
{
    return processStartMark(pid) != 0;
}

std::uint64_t processStartMark(ProcessId pid)
{
    const ProcessHandle process = openRunning(pid);
    FILETIME creation{};
    FILETIME exit{};
    FILETIME kernel{};
    FILETIME user{};
    if (!process || !GetProcessTimes(process.get(), &creation, &exit, &kernel, &user)) {
        return 0;
    }
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 0x100000002.
    return (std::uint64_t{creation.dwHighDateTime} << 32) | creation.dwLowDateTime;
}

std::vector<std::string> currentEnvironment()
{
    wchar_t* block = GetEnvironmentStringsW();
    const std::vector<std::wstring> wideEntries = parseEnvironmentBlock(block);
    if (block != nullptr) {
        FreeEnvironmentStringsW(block);
    }
    std::vector<std::string> entries;
    entries.reserve(wideEntries.size());
    for (const std::wstring& entry : wideEntries) {
        entries.push_back(narrow(entry));
    }
    return withoutHiddenEntries(std::move(entries));
}

std::string rawCommandLine()
{
    return narrow(GetCommandLineW());
}

std::vector<std::string> commandLineArguments()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    if (arguments == nullptr) {
        return result;
    }
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        result.push_back(narrow(arguments[i]));
    }
    // The pointers and the strings they lead to are one allocation, so a single call frees them,
    // and only after the strings are copied.
    LocalFree(arguments);
    return result;
}

} // namespace platform
