/*
 * Applies the rules for string values on top of a KeyStore, which does the actual access. Each
 * call trims the key path and passes it to the store; reads and writes then work on the OpenKey
 * they get. A key that does not open is no error: a read gives nothing and a write does nothing.
 * Trouble with the value itself raises RegistryError.
 */
#include "RegistryAccess.h"

namespace platform::registry {
namespace {

std::string hiveName(Hive hive)
{
    return hive == Hive::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::string valueLabel(Hive hive, const std::string& keyPath, const std::string& valueName)
{
    return "\"" + valueName + "\" of " + hiveName(hive) + "\\" + keyPath;
}

} // namespace

std::string storeKeyPath(const std::string& keyPath)
{
    const std::size_t first = keyPath.find_first_not_of('\\');
    // An empty path or one of backslashes alone names no key below the hive.
    if (first == std::string::npos) {
        throw RegistryError("Invalid registry key: " + keyPath);
    }
    // Only the outer backslashes go: "\Software\App\" has first = 1 and its last other character
    // at 12, so 12 characters remain, "Software\App".
    return keyPath.substr(first, keyPath.find_last_not_of('\\') + 1 - first);
}

std::optional<std::string> readString(KeyStore& store, Hive hive, const std::string& keyPath,
                                      const std::string& valueName)
{
    const std::string path = storeKeyPath(keyPath);
    const std::unique_ptr<OpenKey> key = store.open(hive, path, KeyAccess::Read);
    if (!key) {
        return std::nullopt;
    }
    StoredValue stored = key->value(valueName);
    switch (stored.kind) {
    case StoredValue::Kind::String:
        // The move is spelled out because a member of a local is not moved from implicitly on
        // return.
        return std::move(stored.text);
    case StoredValue::Kind::NotString:
        throw RegistryError("The registry value " + valueLabel(hive, path, valueName) +
                            " is not a string");
    case StoredValue::Kind::Unreadable:
        // For this kind the text holds the reason for the failure, not a value.
        throw RegistryError("Cannot read the registry value " + valueLabel(hive, path, valueName) +
                            ": " + stored.text);
    case StoredValue::Kind::Missing:
        break;
    }
    return std::nullopt;
}

void writeString(KeyStore& store, Hive hive, const std::string& keyPath,
                 const std::string& valueName, const std::string& value)
{
    const std::string path = storeKeyPath(keyPath);
    const std::unique_ptr<OpenKey> key = store.open(hive, path, KeyAccess::Write);
    if (!key) {
        return;
    }
    // setString answers with a reason only on failure; an empty optional means the value was
    // written.
    if (const std::optional<std::string> failure = key->setString(valueName, value)) {
        throw RegistryError("Cannot write the registry value " + valueLabel(hive, path, valueName) +
                            ": " + *failure);
    }
}

bool keyExists(KeyStore& store, Hive hive, const std::string& keyPath)
{
    return store.exists(hive, storeKeyPath(keyPath));
}

} // namespace platform::registry
