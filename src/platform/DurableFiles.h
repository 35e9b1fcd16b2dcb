#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

// Writes the file's data that the system still holds in its cache to the disk, so that a power
// cut after this returns cannot leave the file cut or zero-filled. False, with the reason in
// `error` (when given), when the file cannot be opened or flushed.
bool flushFileToDisk(const std::string& path, std::string* error = nullptr);

// Renames `from` over `to` in one step and returns only once the new name itself is on the disk
// (the folder is flushed where the system needs that), so that what is written next can rely
// on it. False, with the reason in `error`, when the rename fails.
bool renameDurably(const std::string& from, const std::string& to, std::string* error = nullptr);

// Renames `from` over `to` in one step, without waiting for the disk. On Windows a reader that
// has `to` open holds the rename back; it is tried again for up to half a second.
bool renameReplacing(const std::string& from, const std::string& to, std::string* error = nullptr);

// Asks the system to start writing a range of an open file (its descriptor) to the disk now,
// without waiting: a later flush then has little left to wait for. Nothing where the system
// offers no such request.
void startWritingToDisk(int descriptor, long long offset, long long length);

// For many files at once: writes their data to the disk, the files side by side where the system
// can join their flushes (Linux).
bool flushFilesToDisk(const std::vector<std::string>& paths, std::string* error = nullptr);

// For many small files at once: writes each pair's second (the bytes) to a new file at its first
// (what is there, a link included, is removed first and never followed) and to the disk, the files
// side by side where the system can join their flushes (Linux).
bool writeFilesToDisk(const std::vector<std::pair<std::string, std::string>>& files,
                      std::string* error = nullptr);

// For many files at once: renames each pair's first over its second, and returns only once
// every new name is on the disk.
bool renameAllDurably(const std::vector<std::pair<std::string, std::string>>& renames,
                      std::string* error = nullptr);

// For many files at once: removes each that exists, and returns only once their removal is on
// the disk, so that nothing renamed afterwards can reach the disk before it. False, with the
// reason in `error`, when a file is there but cannot be removed.
bool removeAllDurably(const std::vector<std::string>& paths, std::string* error = nullptr);

} // namespace platform
