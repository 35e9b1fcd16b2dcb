// A program the OS layer's tests start:
//   exit N              ends with exit code N
//   report FILE ARGS... writes its further arguments, environment and open files to FILE
//   sleep               runs until it is killed
//   window visible|hidden  shows a top-level window (or keeps one hidden) until killed
#include "ChildWindow.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#ifndef _WIN32
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

void writeReport(const char* path, int argc, char** argv)
{
    // Open files are listed before the report itself is opened.
    std::string text;
#ifndef _WIN32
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
    for (int i = 3; i < argc; ++i) {
        text += std::string("arg=") + argv[i] + '\n';
    }
    std::ofstream(path, std::ios::binary) << text;
}

[[noreturn]] void sleepForever()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "exit" && argc > 2) {
        return std::atoi(argv[2]);
    }
    if (mode == "report" && argc > 2) {
        writeReport(argv[2], argc, argv);
        return 0;
    }
    if (mode == "sleep") {
        sleepForever();
    }
    if (mode == "window" && argc > 2) {
        runChildWindow(std::string(argv[2]) == "visible");
    }
    return 100;
}
