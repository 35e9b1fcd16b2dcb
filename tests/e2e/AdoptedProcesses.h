#pragma once

#include "platform/Processes.h"

#include <chrono>
#include <optional>

// The launcher hands over to the updater without waiting for it, and the updater leaves the ERP
// client running. A test process that adopts the orphans of the programs it starts can still
// read their exit codes and end them when it is done.
namespace adopted {

// Makes this process the one that adopts the orphaned descendants of the programs it starts.
bool adoptOrphans();

// The exit code of `pid`, a descendant that this process has adopted or will adopt once its
// parent ends; nullopt when it did not end within `timeout`.
std::optional<int> waitForExit(platform::ProcessId pid, std::chrono::milliseconds timeout);

// Ends the process and collects it when it is (or becomes) this process's child.
void end(platform::ProcessId pid);

} // namespace adopted
