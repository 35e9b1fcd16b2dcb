#pragma once

#include <string>
#include <vector>

// Windows hands a process's environment over as one block: "name=value" strings, each ended by
// a NUL, the block ended by one more NUL.
namespace platform {

// The entries of a block; nothing when `block` is null.
std::vector<std::wstring> parseEnvironmentBlock(const wchar_t* block);

// The block of these entries in their order; an empty entry, which would end the block early,
// is left out.
std::wstring makeEnvironmentBlock(const std::vector<std::wstring>& entries);

} // namespace platform
