#include "ServiceHost.h"

namespace platform {

// systemd starts a service as any program, and stops it with a signal.
int runAsSystemService(const std::string& /*name*/, const std::function<int()>& body,
                       const std::function<void()>& /*stop*/)
{
    return body();
}

} // namespace platform
