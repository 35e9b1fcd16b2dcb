#include "GroupSharing.h"

namespace platform {

// A folder's permissions pass to what is made in it through inheritance; no mask to change.
bool shareNewFilesWithGroupOf(const std::string&)
{
    return false;
}

} // namespace platform
