#include "ProtectedSecret.h"

namespace platform::registry {

// The INI store would hold a secret in clear, so it is never read from there.
std::optional<std::string> readProtectedSecret(const std::string&, const std::string&)
{
    return std::nullopt;
}

} // namespace platform::registry
