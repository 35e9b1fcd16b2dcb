#pragma once

#include <string>

namespace platform {

// Whether a file is held so that it cannot be replaced now: on Windows it cannot be opened for
// reading and writing without sharing (another process has it open); elsewhere it cannot be
// opened for writing (a running program) or has no write permission. A missing file is not in
// use.
bool isFileInUse(const std::string& path);

} // namespace platform
