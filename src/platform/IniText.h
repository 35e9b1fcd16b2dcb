#pragma once

#include <string>
#include <utility>
#include <vector>

// The text of a settings file: one section of "name=value" lines. Backslash, line breaks and
// tabs are escaped (and in names "=" and a leading ";", "#" or "["), so any name and value come
// back exactly as they were stored.
namespace platform {

using IniEntries = std::vector<std::pair<std::string, std::string>>;

IniEntries parseIni(const std::string& text);
std::string formatIni(const std::string& section, const IniEntries& entries);

} // namespace platform
