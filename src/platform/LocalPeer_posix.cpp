/*
 * Takes the peer's pid and uid from the kernel, then turns the uid into an account name where the
 * account database has one.
 */
#include "LocalPeer.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::optional<LocalPeer> localPeer(std::intptr_t descriptor)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
            0 ||
        size != sizeof credentials) {
        return std::nullopt;
    }
    LocalPeer peer;
    peer.pid = static_cast<ProcessId>(credentials.pid);
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A uid without an account also returns 0 but leaves `found` null, so uid 1234 then becomes
    // "1234"; `pw_name` points into `buffer`.
    if (::getpwuid_r(credentials.uid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
        peer.user = found->pw_name;
    } else {
        peer.user = std::to_string(credentials.uid);
    }
    return peer;
}

} // namespace platform
