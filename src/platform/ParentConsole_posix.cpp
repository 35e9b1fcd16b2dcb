#include "ParentConsole.h"

namespace platform {

void useParentConsole()
{}

} // namespace platform
