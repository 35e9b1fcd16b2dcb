#pragma once

#include <string>

namespace platform {

// An installation that a group of users shares (the Linux package gives its root to the group
// of the ERP client's users) marks its folders with the set-group-id bit: what a member makes
// there belongs to the group, and the other members must be able to replace it. When `folder`
// carries the bit, the file creation mask of this process, and of the programs it starts, gives
// the group what it gives the owner (a user's 022 becomes 002; what others get stays the user's
// choice) and the answer is true. Otherwise nothing changes: false. On Windows the folder's
// inherited permissions decide and nothing changes either.
bool shareNewFilesWithGroupOf(const std::string& folder);

} // namespace platform
