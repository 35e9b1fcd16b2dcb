// The installer's uninstall step that removes what the programs wrote into the root. Windows
// Installer runs it from a temporary copy, so the module carries its own run time.
#include "WrittenFiles.h"
#include "platform/WideText.h"

#include <string>
#include <windows.h>
// windows.h first: the installer's headers need its types.
#include <msi.h>
#include <msiquery.h>

namespace {

std::wstring property(MSIHANDLE session, const wchar_t* name)
{
    DWORD size = 0;
    wchar_t empty[1] = L"";
    if (MsiGetPropertyW(session, name, empty, &size) != ERROR_MORE_DATA) {
        return {};
    }
    std::wstring value(size + 1, L'\0');
    size = static_cast<DWORD>(value.size());
    if (MsiGetPropertyW(session, name, value.data(), &size) != ERROR_SUCCESS) {
        return {};
    }
    value.resize(size);
    return value;
}

// A line in the installer's log.
void log(MSIHANDLE session, const std::string& text)
{
    const MSIHANDLE record = MsiCreateRecord(0);
    MsiRecordSetStringW(record, 0, platform::widen(text).c_str());
    MsiProcessMessage(session, INSTALLMESSAGE_INFO, record);
    MsiCloseHandle(record);
}

} // namespace

// Deferred: the root comes as CustomActionData, set from INSTALLDIR before the script runs.
// Something left behind is logged and does not undo the uninstall.
extern "C" __declspec(dllexport) UINT __stdcall RemoveWrittenFiles(MSIHANDLE session)
{
    const std::string root = platform::narrow(property(session, L"CustomActionData"));
    if (root.empty()) {
        log(session, "RemoveWrittenFiles: no installation folder given");
        return ERROR_SUCCESS;
    }
    std::string error;
    if (!uninstall::removeWrittenFiles(root, &error)) {
        log(session, "RemoveWrittenFiles: " + root + " keeps files: " + error);
    }
    return ERROR_SUCCESS;
}
