#pragma once

// The settings the programs keep for the user, outside the test's sandbox where the system keeps
// them so.
namespace usersettings {

// Whether the user's own settings may be forgotten: always where they live in the test's
// sandbox; on Windows only for a throwaway user (the Wine prefix scripts/test-windows makes
// afresh says so in VOLTARI_THROWAWAY_WINDOWS_USER=yes), never a developer's own account.
bool mayForget();

// Forgets the programs' settings, so that a test starts as on a workstation where they never
// ran. False when they could not be removed or may not be.
bool forget();

} // namespace usersettings
