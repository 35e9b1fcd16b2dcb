#pragma once

namespace platform {

// Ends this process with exitCode once the standard streams are flushed. On Windows the
// libraries' detach handlers are skipped: the system ends the other threads first, and one it
// ended holding a lock of the compiler's run time (a thread-pool thread finishing a callback)
// leaves the run time's own detach waiting for that lock for ever. Elsewhere this is exit().
[[noreturn]] void endProcess(int exitCode);

} // namespace platform
