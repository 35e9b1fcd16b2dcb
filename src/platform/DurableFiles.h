#pragma once

#include <string>

namespace platform {

// Writes the file's data that the system still holds in its cache to the disk, so that a power
// cut after this returns cannot leave the file cut or zero-filled. False, with the reason in
// `error` (when given), when the file cannot be opened or flushed.
bool flushFileToDisk(const std::string& path, std::string* error = nullptr);

// Renames `from` over `to` in one step and returns only once the new name itself is on the disk
// (the folder is flushed where the system needs that), so that what is written next can rely
// on it. False, with the reason in `error`, when the rename fails.
bool renameDurably(const std::string& from, const std::string& to, std::string* error = nullptr);

} // namespace platform
