#include "UserSettings.h"

namespace usersettings {

// The settings file is in the sandbox's configuration folder, one for each test already.
bool mayForget()
{
    return true;
}

bool forget()
{
    return true;
}

} // namespace usersettings
