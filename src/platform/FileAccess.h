#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether a file is held so that it cannot be replaced now: on Windows it cannot be opened for
// reading and writing without sharing (another process has it open); elsewhere it cannot be
// opened for writing (a running program) or has no write permission. A missing file is not in
// use.
bool isFileInUse(const std::string& path);

// Adds `bytes` at the end of the file in one write, making the file for its owner alone when it
// is missing. Writers in other processes never overwrite each other's lines: the system puts
// each write at the end (Windows' append-only access; O_APPEND elsewhere). The file stays
// movable and removable while it is open, so a log's rotation by another process goes ahead.
bool appendToFile(const std::string& path, std::string_view bytes);

// Gives the file `existing` the second name `link` (a hard link: both names are the same file,
// in the same file system). Fails, with the reason in `error`, when `link` exists or the file
// system has no such links.
bool addHardLink(const std::string& existing, const std::string& link,
                 std::string* error = nullptr);

} // namespace platform
