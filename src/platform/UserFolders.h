#pragma once

#include <string>

// Per-user folders and the user's name. Paths have no trailing separator.
namespace platform {

// Where programs keep the user's roaming application data.
std::string roamingDataPath();

// Where programs keep the user's application data that stays on this computer. Elsewhere than on
// Windows there is one such folder, the roaming one.
std::string localDataPath();

// The user's profile (home) folder.
std::string profilePath();

std::string tempPath();

// A folder only this user can enter, for files that coordinate the user's running programs.
// Created when missing.
std::string runtimePath();

// The logon name of the user running this process.
std::string userName();

} // namespace platform
