#pragma once

#include <string>

// What the programs write into an installation root after it was installed: the version
// folders and the local store under boot/, the downloads under repository/. The installer
// removes its own files; these it cannot list.
namespace uninstall {

// Removes `root`/boot and `root`/repository with everything in them, links as links, never
// what they lead to, then the root itself once it is empty: the installer removes the root's
// folder before this runs, when the written files still fill it. Files that someone else put
// in the root stay, and so does the root with them. False, with the first reason in `error`,
// when something of boot/ or repository/ stays.
bool removeWrittenFiles(const std::string& root, std::string* error = nullptr);

} // namespace uninstall
