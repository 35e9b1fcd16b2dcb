#pragma once

#include <optional>
#include <string>

// A secret kept under a key of the user's settings store, protected so that only this user can
// read it back (Windows: DPAPI in the user's scope over the UTF-16 text, stored as a binary
// value). Other systems offer no such protection and keep no secret: the read gives nothing.
namespace platform::registry {

// The secret, or nothing when there is none or it cannot be unprotected (another user's or
// another machine's, damaged).
std::optional<std::string> readProtectedSecret(const std::string& keyPath,
                                               const std::string& valueName);

} // namespace platform::registry
