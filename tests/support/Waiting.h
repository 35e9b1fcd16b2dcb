#pragma once

#include <chrono>
#include <functional>

// Checks `condition` until it holds or `timeout` has passed, calling `betweenChecks` (for
// example to let an event loop run) and pausing briefly between checks.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               const std::function<void()>& betweenChecks = {});
