/*
 * Checks the reading of a secret that is stored sealed for the current user. On Windows the tests
 * write the registry through the system's own calls and read it through readProtectedSecret, which
 * gives UTF-8 text, or nothing for a value it cannot unseal. Elsewhere the store holds clear text,
 * and the function must give nothing even when the value is there.
 */
#include "platform/ProtectedSecret.h"

#include "platform/Registry.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <algorithm>
#include <string_view>
#include <vector>
#include <windows.h>
// windows.h first: dpapi.h needs its types.
#include <dpapi.h>
#endif

namespace {

namespace registry = platform::registry;

const std::string keyPath = "\\Software\\Voltari protected\\";

#ifdef _WIN32
// The same key as keyPath, without the outer backslashes, for the direct calls to Windows.
const wchar_t* const storeKey = L"Software\\Voltari protected";

// Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper, and the
// calling test goes on.
void storeValue(const wchar_t* valueName, DWORD type, const std::vector<BYTE>& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, storeKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(
        RegSetValueExW(key, valueName, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

// Takes just the characters in the view, two bytes each on Windows, and adds no terminator: the
// nine characters of the secret below make 18 bytes.
std::vector<BYTE> utf16Bytes(std::wstring_view text)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
    return {bytes, bytes + text.size() * sizeof(wchar_t)};
}

// As an administrator's tool stores it: the UTF-16 text protected for the current user.
std::vector<BYTE> protectedForUser(std::wstring_view text)
{
    std::vector<BYTE> clear = utf16Bytes(text);
    // The blob only points into `clear`, which must therefore outlive the call.
    DATA_BLOB in{static_cast<DWORD>(clear.size()), clear.data()};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
        ADD_FAILURE() << "CryptProtectData failed: " << GetLastError();
        return {};
    }
    // Windows allocates the output and the caller has to release it with LocalFree, so the bytes
    // are copied first.
    std::vector<BYTE> sealed(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return sealed;
}

TEST(ProtectedSecret, ReadsBackWhatWasProtectedForTheUserAndNothingIsInClear)
{
    const std::wstring secret = L"Clave-\u00f1-9";
    const std::vector<BYTE> sealed = protectedForUser(secret);
    storeValue(L"Secret", REG_BINARY, sealed);

    // C3 B1 is the UTF-8 form of U+00F1 in the wide text above.
    EXPECT_EQ(registry::readProtectedSecret(keyPath, "Secret"), "Clave-\xc3\xb1-9");
    const std::vector<BYTE> clear = utf16Bytes(secret);
    // search() returns the end when the clear bytes occur nowhere in the sealed ones.
    EXPECT_EQ(std::search(sealed.begin(), sealed.end(), clear.begin(), clear.end()), sealed.end());
}

TEST(ProtectedSecret, AnythingButAProtectedValueReadsAsNone)
{
    // The test above stores a value under this name, so this line relies on starting without it.
    EXPECT_EQ(registry::readProtectedSecret(keyPath, "Secret"), std::nullopt);
    // Length 6 takes in the closing null, which belongs to the data of a REG_SZ value.
    storeValue(L"Clear", REG_SZ, utf16Bytes(std::wstring_view(L"clear", 6)));
    storeValue(L"Damaged", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(registry::readProtectedSecret(keyPath, "Secret"), std::nullopt);
    EXPECT_EQ(registry::readProtectedSecret(keyPath, "Clear"), std::nullopt);
    EXPECT_EQ(registry::readProtectedSecret(keyPath, "Damaged"), std::nullopt);
}
#else
TEST(ProtectedSecret, IsNeverReadFromTheClearTextStore)
{
    registry::writeString(registry::Hive::CurrentUser, keyPath, "Secret", "in clear");
    // Proves that the value is there, so the empty answer below cannot come from a missing one.
    ASSERT_EQ(registry::readString(registry::Hive::CurrentUser, keyPath, "Secret"), "in clear");
    EXPECT_EQ(registry::readProtectedSecret(keyPath, "Secret"), std::nullopt);
}
#endif

} // namespace
