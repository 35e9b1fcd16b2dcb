// A program the OS layer's tests start:
//   exit N              ends with exit code N
//   report FILE ARGS... writes its further arguments, its whole environment block, its open
//                       files (Linux) and its priority to FILE
//   environment FILE    writes the environment as the OS layer gives it to FILE
//   print TEXT          writes TEXT and a line break to its standard output
//   signal EVENT        (Windows) sets the event whose handle value is EVENT, if it has one
//   sleep               runs until it is killed
//   window visible|hidden  shows a top-level window (or keeps one hidden) until killed
#include "ChildWindow.h"
#include "platform/Processes.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "platform/EnvironmentBlock.h"
#include "platform/WideText.h"

#include <windows.h>
#else
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

using Arguments = std::vector<std::string>;

void writeFile(const std::string& path, const std::string& text)
{
#ifdef _WIN32
    std::ofstream(std::filesystem::path(platform::widen(path)), std::ios::binary) << text;
#else
    std::ofstream(path, std::ios::binary) << text;
#endif
}

void writeReport(const Arguments& arguments)
{
    std::string text;
#ifdef _WIN32
    wchar_t* block = GetEnvironmentStringsW();
    for (const std::wstring& entry : platform::parseEnvironmentBlock(block)) {
        text += "env=" + platform::narrow(entry) + '\n';
    }
    FreeEnvironmentStringsW(block);
    text += "priority=" + std::to_string(GetPriorityClass(GetCurrentProcess())) + '\n';
#else
    // Open files are listed before the report itself is opened.
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(fds);
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] != '.' && std::atoi(fd->d_name) != own) {
                text += std::string("fd=") + fd->d_name + '\n';
            }
        }
        ::closedir(fds);
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        text += std::string("env=") + *entry + '\n';
    }
    text += "nice=" + std::to_string(::getpriority(PRIO_PROCESS, 0)) + '\n';
#endif
    for (std::size_t i = 3; i < arguments.size(); ++i) {
        text += "arg=" + arguments[i] + '\n';
    }
    writeFile(arguments[2], text);
}

void writeEnvironment(const std::string& path)
{
    std::string text;
    for (const std::string& entry : platform::currentEnvironment()) {
        text += "env=" + entry + '\n';
    }
    writeFile(path, text);
}

[[noreturn]] void sleepForever()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

int run(const Arguments& arguments)
{
    const std::string mode = arguments.size() > 1 ? arguments[1] : "";
    if (mode == "exit" && arguments.size() > 2) {
        return std::atoi(arguments[2].c_str());
    }
    if (mode == "report" && arguments.size() > 2) {
        writeReport(arguments);
        return 0;
    }
    if (mode == "environment" && arguments.size() > 2) {
        writeEnvironment(arguments[2]);
        return 0;
    }
    if (mode == "print" && arguments.size() > 2) {
        std::cout << arguments[2] << std::endl;
        return 0;
    }
#ifdef _WIN32
    if (mode == "signal" && arguments.size() > 2) {
        SetEvent(reinterpret_cast<HANDLE>(std::stoull(arguments[2])));
        return 0;
    }
#endif
    if (mode == "sleep") {
        sleepForever();
    }
    if (mode == "window" && arguments.size() > 2) {
        runChildWindow(arguments[2] == "visible");
    }
    return 100;
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    Arguments arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(platform::narrow(argv[i]));
    }
    return run(arguments);
}
#else
int main(int argc, char** argv)
{
    return run(Arguments(argv, argv + argc));
}
#endif
