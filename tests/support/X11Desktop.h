#pragma once

#include "platform/TopLevelWindows.h"

#include <optional>
#include <string>
#include <vector>

// What a test needs to see of the X desktop beyond the OS layer: stacking, focus and titles.
namespace x11desktop {

bool available();

// The children of the root window, bottom first.
std::vector<platform::WindowHandle> stackingOrder();

// Whether `upper` is stacked above `lower`.
bool isAbove(platform::WindowHandle upper, platform::WindowHandle lower);

platform::WindowHandle inputFocus();

std::string windowTitle(platform::WindowHandle window);

} // namespace x11desktop
