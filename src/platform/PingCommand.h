#pragma once

#include <string>
#include <vector>

namespace platform {

// The system's ping command for a host with its usual number of probes, program first.
std::vector<std::string> pingCommand(const std::string& host);

} // namespace platform
