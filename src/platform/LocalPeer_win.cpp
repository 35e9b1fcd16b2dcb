/*
 * Asks the pipe for its client's process id, then opens that process and its token to read the
 * account's SID. The SID becomes a name if the system can look it up, else its text form. A
 * failure to get the id ends the call with nothing, while a failure over the account still gives
 * the id.
 */
#include "LocalPeer.h"
#include "WideText.h"

#include <memory>
#include <vector>
#include <windows.h>
// windows.h first: sddl.h needs its types.
#include <sddl.h>

namespace platform {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// DOMAIN\name of the process's account, else its SID as text, else empty.
std::string accountOf(DWORD pid)
{
    const OwnedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    HANDLE rawToken = nullptr;
    if (!process || !::OpenProcessToken(process.get(), TOKEN_QUERY, &rawToken)) {
        return {};
    }
    const OwnedHandle token(rawToken);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    // The call above has no buffer and only reports the size needed; a zero left here means it
    // told nothing.
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    // The SID lies inside `buffer`, which must outlive its use.
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use{};
    // On success both sizes leave out the NUL: PC and ann give 2 and 3, so PC\ann.
    if (::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
        std::string account = narrow(std::wstring_view(domain, domainSize));
        account.append(1, '\\');
        account.append(narrow(std::wstring_view(name, nameSize)));
        return account;
    }
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) {
        return {};
    }
    std::string result = narrow(text);
    ::LocalFree(text);
    return result;
}

} // namespace

std::optional<LocalPeer> localPeer(std::intptr_t descriptor)
{
    ULONG pid = 0;
    if (!::GetNamedPipeClientProcessId(reinterpret_cast<HANDLE>(descriptor), &pid)) {
        return std::nullopt;
    }
    LocalPeer peer;
    peer.pid = pid;
    peer.user = accountOf(pid);
    if (peer.user.empty()) {
        peer.user.assign(1, '?');
    }
    return peer;
}

} // namespace platform
