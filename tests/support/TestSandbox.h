#pragma once

#include <filesystem>

// Gives the test process (and every program it starts) a private HOME, XDG folders and TMPDIR
// under a fresh temporary folder, so that no test reads or writes the real user's files. On
// Windows the test process also gets private keys in place of the registry's user and machine
// stores.
class TestSandbox final {
public:
    TestSandbox();
    ~TestSandbox();
    TestSandbox(const TestSandbox&) = delete;
    TestSandbox& operator=(const TestSandbox&) = delete;

    // The sandbox of the running test process.
    static const std::filesystem::path& root();

private:
    std::filesystem::path fRoot;
};

// A fresh, empty folder inside the sandbox.
std::filesystem::path makeTestFolder(const std::string& name);
