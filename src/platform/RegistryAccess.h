#pragma once

#include "Registry.h"

#include <memory>
#include <optional>
#include <string>

// What reading and writing a value means whatever the store behind it: a key that can be neither
// opened nor created gives no value on read and is skipped on write (a user without rights on
// the machine's store), a value that is not a string is an error, and so is a read or write that
// fails once the key is open. The Windows registry is one store; tests use one that refuses
// what Windows refuses a standard user.
namespace platform::registry {

struct StoredValue {
    enum class Kind { Missing, String, NotString, Unreadable };
    Kind kind = Kind::Missing;
    // The string for Kind::String, the system's reason for Kind::Unreadable.
    std::string text;
};

class OpenKey {
public:
    virtual ~OpenKey() = default;
    virtual StoredValue value(const std::string& valueName) = 0;
    // The system's reason when the value could not be stored.
    virtual std::optional<std::string> setString(const std::string& valueName,
                                                 const std::string& value) = 0;
};

enum class KeyAccess { Read, Write };

class KeyStore {
public:
    virtual ~KeyStore() = default;
    // The key, created when missing; nothing when the store refuses it.
    virtual std::unique_ptr<OpenKey> open(Hive hive, const std::string& keyPath,
                                          KeyAccess access) = 0;
    virtual bool exists(Hive hive, const std::string& keyPath) = 0;
};

// The key path as a store names it, without leading or trailing backslashes. Raises
// RegistryError when no name is left.
std::string storeKeyPath(const std::string& keyPath);

std::optional<std::string> readString(KeyStore& store, Hive hive, const std::string& keyPath,
                                      const std::string& valueName);
void writeString(KeyStore& store, Hive hive, const std::string& keyPath,
                 const std::string& valueName, const std::string& value);
bool keyExists(KeyStore& store, Hive hive, const std::string& keyPath);

} // namespace platform::registry
