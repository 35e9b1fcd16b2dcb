#include "PingCommand.h"

namespace platform {

std::vector<std::string> pingCommand(const std::string& host)
{
    // Four probes, as the Windows command sends by default.
    return {"ping", "-c", "4", host};
}

} // namespace platform
