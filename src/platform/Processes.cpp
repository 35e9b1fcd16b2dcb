/*
 * Drops the environment entries that begin with "=" and keeps the others in order.
 */
#include "Processes.h"

#include <algorithm>

namespace platform {

std::vector<std::string> withoutHiddenEntries(std::vector<std::string> entries)
{
    std::erase_if(entries, [](const std::string& entry) { return entry.starts_with('='); });
    return entries;
}

} // namespace platform
