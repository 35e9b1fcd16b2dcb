#include "EnvironmentBlock.h"

namespace platform {

std::vector<std::wstring> parseEnvironmentBlock(const wchar_t* block)
{
    std::vector<std::wstring> entries;
    if (block == nullptr) {
        return entries;
    }
    for (const wchar_t* entry = block; *entry != L'\0';) {
        entries.emplace_back(entry);
        entry += entries.back().size() + 1;
    }
    return entries;
}

std::wstring makeEnvironmentBlock(const std::vector<std::wstring>& entries)
{
    std::wstring block;
    for (const std::wstring& entry : entries) {
        if (!entry.empty()) {
            block += entry;
            block += L'\0';
        }
    }
    // An empty block still needs both NULs: the system reads one ending an entry, then one more.
    if (block.empty()) {
        block += L'\0';
    }
    block += L'\0';
    return block;
}

} // namespace platform
