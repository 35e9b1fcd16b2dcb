#include "PingCommand.h"

namespace platform {

std::vector<std::string> pingCommand(const std::string& host)
{
    // The command's defaults: four probes.
    return {"ping", host};
}

} // namespace platform
