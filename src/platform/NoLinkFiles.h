#pragma once

#include <string>
#include <vector>

// Files in folders that other users can write (a shared installation): any name there may be a
// link another user planted, and any folder may be swapped for one. Nothing here follows a link:
// files are made new, taken up only when they are plain files, and removed (a link itself, never
// what it leads to) through folders that were checked on the way.
namespace platform {

// A name that no file of any process has had: `prefix`, '~', this process's id, a counter and
// random digits.
std::string uniqueName(const std::string& prefix);

// Makes a new file under a unique name (see uniqueName) and opens it for reading and writing.
// It is made exclusively, so never an existing file nor what a link at the name leads to. The
// descriptor (a C runtime one on Windows), or -1 with the reason in `error`; the name in `path`.
int createUniqueFile(const std::string& prefix, std::string* path, std::string* error = nullptr);

// Makes a new file at `path`, replacing what is there: a file or a link there is removed first
// (the link itself). Fails, and never follows anything, when a file takes the name between
// both steps. The descriptor, or -1 with the reason in `error`.
int createReplacingFile(const std::string& path, std::string* error = nullptr);

// Opens an existing file for reading (and writing, when `forWriting`) only when it is a plain
// file that has no other name: a link, a junction, a folder, a device, a pipe or a file with a
// second (hard) link is refused. The descriptor, or -1 with the reason in `error`.
int openPlainFile(const std::string& path, bool forWriting, std::string* error = nullptr);

// The names in `relative` between any of the `separators`, empty ones left out.
std::vector<std::string> pathSegments(const std::string& relative, const char* separators);

// Writes all of `bytes` at the descriptor's position.
bool writeAll(int descriptor, const std::string& bytes);
// Closes a descriptor these functions gave.
bool closeFile(int descriptor);

// Removes the file at `relative` (folders split by '/') below the folder `base`: each folder on
// the way is opened without following a link and held while the file goes, so none can be
// swapped for a link in between. A link as the file is removed itself; a link or junction as a
// folder on the way is refused. A missing file is no failure.
bool removeFileBelow(const std::string& base, const std::string& relative,
                     std::string* error = nullptr);

// Removes `folder` and everything in it without following any link: a link (or junction) found
// inside is removed itself, and so is `folder` when it is one. False, with the first reason in
// `error`, when something stays.
bool removeTree(const std::string& folder, std::string* error = nullptr);

} // namespace platform
