#include "NoLinkFiles.h"

#include "Processes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>

namespace platform {

std::string uniqueName(const std::string& prefix)
{
    // The counter keeps names of this process apart; the random part keeps them from being
    // guessed by whoever would plant a link under one beforehand.
    static std::atomic<std::uint64_t> counter{0};
    static thread_local std::mt19937_64 random{[] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }()};
    char token[64];
    std::snprintf(token, sizeof token, "~%llu-%llu-%016llx",
                  static_cast<unsigned long long>(currentProcessId()),
                  static_cast<unsigned long long>(counter.fetch_add(1)),
                  static_cast<unsigned long long>(random()));
    return prefix + token;
}

std::vector<std::string> pathSegments(const std::string& relative, const char* separators)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= relative.size()) {
        const std::string::size_type end =
            std::min(relative.find_first_of(separators, start), relative.size());
        if (end > start) {
            parts.push_back(relative.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

} // namespace platform
