#include "WrittenFiles.h"

#include "platform/NoLinkFiles.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace uninstall {

bool removeWrittenFiles(const std::string& root, std::string* error)
{
    std::string folder = root;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    bool removed = true;
    for (const char* written : {"boot", "repository"}) {
        std::string reason;
        if (!platform::removeTree(folder + written, &reason)) {
            if (removed && error != nullptr) {
                *error = reason;
            }
            removed = false;
        }
    }
    if (removed) {
        // Fails, and is meant to, while anything else is left in the root. The path is UTF-8,
        // which a narrow path on Windows is not taken for.
        const std::u8string utf8(root.begin(), root.end());
        std::error_code notEmpty;
        std::filesystem::remove(std::filesystem::path(utf8), notEmpty);
    }
    return removed;
}

} // namespace uninstall
