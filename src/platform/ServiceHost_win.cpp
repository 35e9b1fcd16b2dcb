#include "ServiceHost.h"
#include "WideText.h"

#include <windows.h>

namespace platform {
namespace {

struct ServiceRun {
    std::wstring name;
    const std::function<int()>& body;
    const std::function<void()>& stop;
    SERVICE_STATUS_HANDLE handle = nullptr;
    int code = 0;
};

// The dispatcher calls back without a context of ours: one service per process.
ServiceRun* gRun = nullptr;

void report(DWORD state, int code = 0)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    status.dwWin32ExitCode = code == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    status.dwServiceSpecificExitCode = static_cast<DWORD>(code);
    status.dwWaitHint = state == SERVICE_STOP_PENDING ? 30000 : 0;
    ::SetServiceStatus(gRun->handle, &status);
}

DWORD WINAPI control(DWORD request, DWORD /*type*/, void* /*data*/, void* /*context*/)
{
    switch (request) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        report(SERVICE_STOP_PENDING);
        gRun->stop();
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI serviceMain(DWORD /*argc*/, LPWSTR* /*argv*/)
{
    gRun->handle = ::RegisterServiceCtrlHandlerExW(gRun->name.c_str(), control, nullptr);
    if (gRun->handle == nullptr) {
        return;
    }
    report(SERVICE_RUNNING);
    gRun->code = gRun->body();
    report(SERVICE_STOPPED, gRun->code);
}

} // namespace

int runAsSystemService(const std::string& name, const std::function<int()>& body,
                       const std::function<void()>& stop)
{
    ServiceRun run{widen(name), body, stop};
    gRun = &run;
    SERVICE_TABLE_ENTRYW table[] = {{run.name.data(), serviceMain}, {nullptr, nullptr}};
    // The dispatcher returns once the service stopped; a process the manager did not start is
    // told at once.
    if (::StartServiceCtrlDispatcherW(table)) {
        gRun = nullptr;
        return run.code;
    }
    gRun = nullptr;
    return body();
}

} // namespace platform
