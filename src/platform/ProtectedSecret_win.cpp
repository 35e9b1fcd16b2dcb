/*
 * Reads a binary value under HKEY_CURRENT_USER, has DPAPI decrypt it and returns the UTF-16 text
 * inside as a narrow string. Failed registry or decryption calls give nothing, while a key path
 * without any name raises RegistryError from storeKeyPath.
 */
#include "ProtectedSecret.h"
#include "RegistryAccess.h"
#include "WideText.h"

#include <cstring>
#include <vector>
#include <windows.h>
// windows.h first: dpapi.h needs its types.
#include <dpapi.h>

namespace platform::registry {

std::optional<std::string> readProtectedSecret(const std::string& keyPath,
                                               const std::string& valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, widen(storeKeyPath(keyPath)).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    const std::wstring name = widen(valueName);
    DWORD type = REG_NONE;
    DWORD size = 0;
    std::vector<BYTE> data;
    // This call asks only for type and size; the second one fetches the bytes and may report
    // fewer, hence the resize after it.
    LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_SUCCESS && type == REG_BINARY && size > 0) {
        data.resize(size);
        status = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
        data.resize(size);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_BINARY || data.empty()) {
        return std::nullopt;
    }

    DATA_BLOB in{static_cast<DWORD>(data.size()), data.data()};
    DATA_BLOB out{};
    // With prompts forbidden, a call that would need one fails instead of waiting for a user.
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
        return std::nullopt;
    }
    // The division drops an odd last byte: 5 bytes give 2 characters.
    std::wstring text(out.cbData / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), out.pbData, text.size() * sizeof(wchar_t));
    // LocalFree does not clear memory, so the plain text is wiped first.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    std::string secret = narrow(text);
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    return secret;
}

} // namespace platform::registry
