#pragma once

#include <functional>
#include <string>

namespace platform {

// Runs `body` as the system service `name` when the system's service manager started this
// process as one (Windows): the manager learns that the service runs and, once `body` returned,
// that it stopped with body's code; a stop or shutdown request from the manager calls `stop`
// (on another thread), which must make `body` return. Where no service manager started the
// process (elsewhere, or a program started by hand), `body` simply runs. Answers body's code.
int runAsSystemService(const std::string& name, const std::function<int()>& body,
                       const std::function<void()>& stop);

} // namespace platform
