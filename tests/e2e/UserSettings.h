#pragma once

// The settings the programs keep for the user, outside the test's sandbox where the system keeps
// them so.
namespace usersettings {

// Forgets the programs' settings, so that a test starts as on a workstation where they never
// ran. False when they could not be removed.
bool forget();

} // namespace usersettings
