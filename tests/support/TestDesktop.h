#pragma once

#include "platform/TopLevelWindows.h"

#include <optional>
#include <string>
#include <vector>

// What a test needs to see of the desktop beyond the OS layer: stacking, focus and titles (X11
// through xcb, Windows through its window list).
namespace testdesktop {

bool available();

// Whether a window manager runs (it names itself on the root window).
bool windowManagerRuns();

// The top-level windows, bottom first: the client windows in the window manager's stacking
// order (_NET_CLIENT_LIST_STACKING), or the children of the root window when none runs.
std::vector<platform::WindowHandle> stackingOrder();

// Whether `upper` is stacked above `lower`.
bool isAbove(platform::WindowHandle upper, platform::WindowHandle lower);

// The window that has the keyboard: the window manager's active window (_NET_ACTIVE_WINDOW), or
// the server's input focus when no manager runs.
platform::WindowHandle inputFocus();

std::string windowTitle(platform::WindowHandle window);

// What a failed window test saw: whether a manager runs and the top-level windows, bottom first,
// with their titles and whether they are viewable.
std::string describe();

} // namespace testdesktop
