#include "UserSettings.h"
#include "records/VoltariSettings.h"

#include <string>
#include <vector>
#include <windows.h>
// Builds on windows.h.
#include <sddl.h>

namespace usersettings {

namespace {

// The user's own store under HKEY_USERS: the sandbox gives this process other keys in place of
// HKEY_CURRENT_USER, but the programs it starts use the user's.
std::wstring userStore()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    std::wstring sid;
    LPWSTR text = nullptr;
    if (GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

} // namespace

bool mayForget()
{
    return qEnvironmentVariable("VOLTARI_THROWAWAY_WINDOWS_USER") == QStringLiteral("yes");
}

bool forget()
{
    if (!mayForget()) {
        return false;
    }
    const std::wstring store = userStore();
    if (store.empty()) {
        return false;
    }
    QString path = registryKeyPath;
    while (path.endsWith(u'\\')) {
        path.chop(1);
    }
    const std::wstring key = store + path.toStdWString();
    const LSTATUS status = RegDeleteTreeW(HKEY_USERS, key.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

} // namespace usersettings
