/*
 * Implements the registry functions on the Windows registry. The public calls build a short-lived
 * Win32Registry and hand it to the overloads that take a store; a key opened through it comes back
 * as a Win32Key, which owns the handle and does the reading and writing. Both opening and
 * existence checks resolve their root through rootKey, so replaceMachineStore redirects the
 * machine's hive for all of them. Names and values are widened to UTF-16 on the way in, and values
 * narrowed on the way out.
 */
#include "Registry.h"
#include "RegistryAccess.h"
#include "WideText.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>
#include <windows.h>

namespace platform::registry {
namespace {

// Null stands for HKEY_LOCAL_MACHINE. It is read without a lock on every machine access, so it
// must not be swapped while another thread uses the registry.
HKEY gMachineStore = nullptr;

HKEY rootKey(Hive hive)
{
    if (hive == Hive::CurrentUser) {
        return HKEY_CURRENT_USER;
    }
    return gMachineStore != nullptr ? gMachineStore : HKEY_LOCAL_MACHINE;
}

// Sole owner of an open handle. Copying is deleted because two owners would close the same handle
// twice.
class Win32Key final : public OpenKey {
public:
    explicit Win32Key(HKEY key)
        : key_(key)
    {}
    ~Win32Key() override { RegCloseKey(key_); }
    Win32Key(const Win32Key&) = delete;
    Win32Key& operator=(const Win32Key&) = delete;

    StoredValue value(const std::string& valueName) override
    {
        const std::wstring name = widen(valueName);
        std::vector<BYTE> data;
        DWORD type = REG_NONE;
        // The first question gives the size; the value may still grow before it is read.
        for (;;) {
            // An empty buffer is passed as null, and Windows then reports success with the size
            // needed. The text "ab" stored with its NUL gives 6, so the second pass reads into 6
            // bytes.
            auto size = static_cast<DWORD>(data.size());
            const LSTATUS status = RegQueryValueExW(key_, name.c_str(), nullptr, &type,
                                                    data.empty() ? nullptr : data.data(), &size);
            if (status == ERROR_FILE_NOT_FOUND) {
                return {};
            }
            if (status == ERROR_MORE_DATA ||
                (status == ERROR_SUCCESS && data.empty() && size > 0)) {
                // Growing by at least one byte means no pass repeats with the same buffer size,
                // whatever size was reported.
                data.resize(std::max<std::size_t>(size, data.size() + 1));
                continue;
            }
            if (status != ERROR_SUCCESS) {
                return {StoredValue::Kind::Unreadable, systemMessage(static_cast<DWORD>(status))};
            }
            // The value may have shrunk since it was measured, so only the bytes really read are
            // kept.
            data.resize(size);
            break;
        }
        // REG_EXPAND_SZ text is returned as stored, with its %NAME% parts not expanded.
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            return {StoredValue::Kind::NotString, {}};
        }
        // The division drops an odd trailing byte: 7 bytes give 3 characters.
        std::wstring text(data.size() / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
        // The terminating NUL is usually stored with the string, but not always.
        text.resize(std::wcslen(text.c_str()));
        return {StoredValue::Kind::String, narrow(text)};
    }

    std::optional<std::string> setString(const std::string& valueName,
                                         const std::string& value) override
    {
        const std::wstring text = widen(value);
        // The registry counts bytes and expects the terminating NUL among them: "ab" gives (2 + 1)
        // * 2 = 6.
        const auto size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        const LSTATUS status = RegSetValueExW(key_, widen(valueName).c_str(), 0, REG_SZ,
                                              reinterpret_cast<const BYTE*>(text.c_str()), size);
        if (status != ERROR_SUCCESS) {
            return systemMessage(static_cast<DWORD>(status));
        }
        return std::nullopt;
    }

private:
    HKEY key_;
};

class Win32Registry final : public KeyStore {
public:
    // `view`: 0 for the view of this program's own width, else KEY_WOW64_64KEY or
    // KEY_WOW64_32KEY.
    explicit Win32Registry(REGSAM view = 0)
        : view_(view)
    {}

    std::unique_ptr<OpenKey> open(Hive hive, const std::string& keyPath, KeyAccess access) override
    {
        HKEY key = nullptr;
        const REGSAM rights = (access == KeyAccess::Read ? KEY_READ : KEY_WRITE) | view_;
        // Opens the key or creates it with any missing parents, for reading too. Every failure,
        // not just denied access, becomes null.
        if (RegCreateKeyExW(rootKey(hive), widen(keyPath).c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, rights, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            return nullptr;
        }
        return std::make_unique<Win32Key>(key);
    }

    bool exists(Hive hive, const std::string& keyPath) override
    {
        HKEY key = nullptr;
        // Opens rather than creates, so that asking about a key does not bring it into being.
        const LSTATUS status =
            RegOpenKeyExW(rootKey(hive), widen(keyPath).c_str(), 0, KEY_READ, &key);
        if (status == ERROR_SUCCESS) {
            RegCloseKey(key);
        }
        // A key closed to this user exists all the same.
        return status == ERROR_SUCCESS || status == ERROR_ACCESS_DENIED;
    }

private:
    REGSAM view_;
};

} // namespace

std::optional<std::string> readString(Hive hive, const std::string& keyPath,
                                      const std::string& valueName)
{
    Win32Registry store;
    return readString(store, hive, keyPath, valueName);
}

void writeString(Hive hive, const std::string& keyPath, const std::string& valueName,
                 const std::string& value)
{
    // 32-bit and 64-bit programs share the user's software settings, so one write reaches both.
    if (hive == Hive::CurrentUser) {
        Win32Registry store;
        writeString(store, hive, keyPath, valueName, value);
        return;
    }
    // On 64-bit Windows the machine's software settings are kept twice, and 32-bit programs read
    // only their own copy; 32-bit Windows ignores the flags.
    for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        Win32Registry store(view);
        writeString(store, hive, keyPath, valueName, value);
    }
}

bool keyExists(Hive hive, const std::string& keyPath)
{
    Win32Registry store;
    return keyExists(store, hive, keyPath);
}

// Returns the previous handle so that the caller can put it back; null restores the real machine
// hive. Neither handle is closed here.
void* replaceMachineStore(void* key)
{
    return std::exchange(gMachineStore, static_cast<HKEY>(key));
}

} // namespace platform::registry
