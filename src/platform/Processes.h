#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Processes of this machine and facts about the current one.
namespace platform {

using ProcessId = std::uint32_t;

ProcessId currentProcessId();

// The ids of every running process, without a limit on their number.
std::vector<ProcessId> runningProcessIds();

// The full path of the program a process runs, as the system resolves it (links followed on
// Linux); empty when the process does not exist or cannot be inspected.
std::string executablePath(ProcessId pid);

// The program a process was started as, from its command line, which the system shows every
// user also for processes that executablePath cannot inspect (another user's on Linux); empty
// when that is no full path or cannot be read (Windows shows no other user's). The process
// itself wrote it: it tells where a process says it runs from, never what it runs.
std::string startedProgramPath(ProcessId pid);

// The file name (no folder) of the program a process runs, for example "brevant.exe"; empty when
// the process does not exist or cannot be inspected.
std::string executableFileName(ProcessId pid);

bool isProcessAlive(ProcessId pid);

// A value that tells apart two processes that had the same id at different times (ids are
// reused); 0 when the process is not running.
std::uint64_t processStartMark(ProcessId pid);

// The environment as "name=value" entries, in the order the system keeps them. Hidden entries,
// whose name begins with "=" (Windows keeps the current folder of each drive so), are left out.
std::vector<std::string> currentEnvironment();

// The given entries without the hidden ones (those beginning with "=").
std::vector<std::string> withoutHiddenEntries(std::vector<std::string> entries);

// The command line as the system gives it, program path included. Where the system keeps only
// the split arguments, they are joined by blanks.
std::string rawCommandLine();

// The arguments as the program's run time splits them; the first one is the program.
std::vector<std::string> commandLineArguments();

} // namespace platform
