#include "TestDesktop.h"

#include <algorithm>

namespace testdesktop {

bool isAbove(platform::WindowHandle upper, platform::WindowHandle lower)
{
    const std::vector<platform::WindowHandle> order = stackingOrder();
    const auto upperAt = std::find(order.begin(), order.end(), upper);
    const auto lowerAt = std::find(order.begin(), order.end(), lower);
    return upperAt != order.end() && lowerAt != order.end() && upperAt > lowerAt;
}

} // namespace testdesktop
