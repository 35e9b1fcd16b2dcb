#include "ExecutableFiles.h"

#include <array>
#include <fstream>
#include <sys/stat.h>

namespace platform {

bool makeExecutableIfProgram(const std::string& path)
{
    std::array<char, 4> head{};
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return false;
        }
        in.read(head.data(), head.size());
    }
    const bool elf = head[0] == '\x7f' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
    const bool script = head[0] == '#' && head[1] == '!';
    if (!elf && !script) {
        return true;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    // Execute rights follow read rights: whoever may read the program may run it.
    const mode_t readers = info.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
    return ::chmod(path.c_str(), info.st_mode | (readers >> 2)) == 0;
}

} // namespace platform
