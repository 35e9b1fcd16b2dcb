#include "ProcessEnd.h"

#include <cstdlib>

namespace platform {

void endProcess(int exitCode)
{
    std::exit(exitCode);
}

} // namespace platform
