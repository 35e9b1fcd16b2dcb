#pragma once

#include <optional>
#include <stdexcept>
#include <string>

// Named string values under a key of the user's or the machine's settings store.
namespace platform::registry {

enum class Hive { CurrentUser, LocalMachine };

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value as stored, or nothing when the key cannot be opened or holds no such value. The key
// is created when missing. A value that is not a string raises RegistryError.
std::optional<std::string> readString(Hive hive, const std::string& keyPath,
                                      const std::string& valueName);

// Stores a string value, creating the key when missing. When the key can be neither opened nor
// created (a user without rights on the machine's store) nothing happens; a write that fails
// once the key is open raises RegistryError. On Windows a machine value goes to the 64-bit and
// to the 32-bit view of the store alike, so that programs of either width read it; reads use the
// view of this program's width.
void writeString(Hive hive, const std::string& keyPath, const std::string& valueName,
                 const std::string& value);

bool keyExists(Hive hive, const std::string& keyPath);

#ifdef _WIN32
// Makes `key` (an open HKEY) stand for the machine's store in this process's reads and writes,
// nullptr the real store again; answers the key that stood for it until now. For tests, which
// must not write the machine's store: replacing HKEY_LOCAL_MACHINE itself would take it from
// Windows' own components too (the cryptographic providers, fonts, TLS), which read it in the
// same process.
void* replaceMachineStore(void* key);
#endif

} // namespace platform::registry
