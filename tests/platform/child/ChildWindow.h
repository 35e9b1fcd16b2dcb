#pragma once

// Makes a top-level window, shown when `visible`, and serves it until the process is killed.
[[noreturn]] void runChildWindow(bool visible);
