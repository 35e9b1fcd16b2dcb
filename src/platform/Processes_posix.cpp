#include "Processes.h"

#include <charconv>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

std::string procPath(ProcessId pid, const char* entry)
{
    return "/proc/" + std::to_string(pid) + "/" + entry;
}

// A file that cannot be opened gives an empty string. The stream is read to its end because files
// in /proc commonly report a size of 0.
std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fields of /proc/PID/stat after the program name, which may itself hold blanks and
// parentheses: field 3 (the state) comes first.
std::vector<std::string> statFieldsAfterName(ProcessId pid)
{
    const std::string stat = readWholeFile(procPath(pid, "stat"));
    // The last ")" closes the name, whatever the name holds: "7 (a) b) S 1" gives the fields "S"
    // and "1".
    const std::size_t close = stat.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos) {
        return fields;
    }
    std::size_t pos = close + 1;
    while (pos < stat.size()) {
        while (pos < stat.size() && stat[pos] == ' ') {
            ++pos;
        }
        // The newline counts as a separator too, so the last field comes without it.
        const std::size_t end = stat.find_first_of(" \n", pos);
        const std::size_t stop = end == std::string::npos ? stat.size() : end;
        if (stop > pos) {
            fields.push_back(stat.substr(pos, stop - pos));
        }
        pos = stop + 1;
    }
    return fields;
}

std::vector<std::string> ownCommandLineArguments()
{
    const std::string cmdline = readWholeFile("/proc/self/cmdline");
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < cmdline.size()) {
        // A zero byte ends each argument, so "a", 0, 0, "b", 0 gives "a", "" and "b": empty
        // arguments are kept, and the final zero adds none.
        std::size_t end = cmdline.find('\0', start);
        if (end == std::string::npos) {
            end = cmdline.size();
        }
        arguments.push_back(cmdline.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

} // namespace

ProcessId currentProcessId()
{
    return static_cast<ProcessId>(::getpid());
}

std::vector<ProcessId> runningProcessIds()
{
    std::vector<ProcessId> ids;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return ids;
    }
    while (const dirent* entry = ::readdir(proc)) {
        const char* name = entry->d_name;
        const char* end = name + std::char_traits<char>::length(name);
        ProcessId pid = 0;
        const auto [ptr, ec] = std::from_chars(name, end, pid);
        // Only a name that is a number to its last character is a process: "self" fails to parse
        // and "12x" stops before the end.
        if (ec == std::errc() && ptr == end) {
            ids.push_back(pid);
        }
    }
    ::closedir(proc);
    return ids;
}

std::string executablePath(ProcessId pid)
{
    std::string target(4096, '\0');
    // readlink writes no terminating zero, so the returned length alone tells where the path ends.
    const ssize_t length = ::readlink(procPath(pid, "exe").c_str(), target.data(), target.size());
    if (length <= 0) {
        return {};
    }
    target.resize(static_cast<std::size_t>(length));
    // A program file replaced while it runs (the launcher renews the updater so) still names
    // the program the process runs.
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted)) {
        target.resize(target.size() - deleted.size());
    }
    return target;
}

std::string startedProgramPath(ProcessId pid)
{
    std::ifstream file(procPath(pid, "cmdline"), std::ios::binary);
    std::string program;
    std::getline(file, program, '\0');
    return program.starts_with('/') ? program : std::string();
}

std::string executableFileName(ProcessId pid)
{
    const std::string path = executablePath(pid);
    // Without a "/", rfind gives npos and npos + 1 wraps to 0, so an empty path stays empty
    // instead of raising an exception.
    return path.substr(path.rfind('/') + 1);
}

bool isProcessAlive(ProcessId pid)
{
    return processStartMark(pid) != 0;
}

std::uint64_t processStartMark(ProcessId pid)
{
    // Field 22 is the start time in clock ticks since boot; a zombie has ended already.
    const std::vector<std::string> fields = statFieldsAfterName(pid);
    // The list starts at field 3, so field 22 stands at index 22 - 3 = 19 and at least 20 fields
    // are needed.
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X") {
        return 0;
    }
    std::uint64_t startTime = 0;
    const std::string& text = fields[19];
    std::from_chars(text.data(), text.data() + text.size(), startTime);
    // A process started in the first tick after boot would read 0, which means "not running".
    return startTime + 1;
}

std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return withoutHiddenEntries(std::move(entries));
}

std::string rawCommandLine()
{
    const std::vector<std::string> arguments = ownCommandLineArguments();
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Arguments are not quoted, so one that holds a blank looks like two here;
        // commandLineArguments keeps them apart.
        line += (i == 0 ? "" : " ") + arguments[i];
    }
    return line;
}

std::vector<std::string> commandLineArguments()
{
    return ownCommandLineArguments();
}

} // namespace platform
