#include "Waiting.h"

#include <thread>

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               const std::function<void()>& betweenChecks)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        if (betweenChecks) {
            betweenChecks();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
