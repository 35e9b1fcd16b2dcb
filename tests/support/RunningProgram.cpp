#include "RunningProgram.h"

#include "Waiting.h"
#include "platform/Processes.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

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

int runToEnd(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment)
{
    std::atomic_int exitCode{-1};
    std::atomic_bool ended{false};
    const auto child = platform::ChildProcess::start(program, arguments, environment);
    child->watchExit([&](int code) {
        exitCode = code;
        ended = true;
    });
    EXPECT_TRUE(waitUntil([&] { return ended.load(); }, std::chrono::seconds(20)));
    return exitCode;
}

std::vector<std::string> reportLines(const std::filesystem::path& file, const std::string& prefix)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(prefix)) {
            lines.push_back(line.substr(prefix.size()));
        }
    }
    return lines;
}

bool runsUnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

std::vector<std::string> withoutEntriesWineAdds(std::vector<std::string> entries)
{
#ifdef _WIN32
    if (runsUnderWine()) {
        std::erase_if(entries, [](const std::string& entry) {
            return entry.starts_with("WINE") || entry.starts_with("SystemDrive=") ||
                   entry.starts_with("SystemRoot=");
        });
    }
#endif
    return entries;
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
