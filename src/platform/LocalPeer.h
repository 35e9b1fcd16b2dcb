#pragma once

#include "Processes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The program at the other end of a connected local socket (a Unix domain socket, a named pipe
// on Windows), as the system vouches for it: what it says about itself is not asked.
struct LocalPeer {
    ProcessId pid = 0;
    // The account's name, else its number (a uid, a SID in text form).
    std::string user;
};

// `descriptor` is the socket's descriptor or the pipe's handle, as QLocalSocket gives it;
// nothing when the system does not tell.
std::optional<LocalPeer> localPeer(std::intptr_t descriptor);

} // namespace platform
