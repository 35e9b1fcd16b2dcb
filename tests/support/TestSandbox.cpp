#include "TestSandbox.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

fs::path gRoot;

void setVariable(const char* name, const fs::path& value)
{
#ifdef _WIN32
    _wputenv_s(fs::path(name).wstring().c_str(), value.wstring().c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

fs::path makeUniqueFolder()
{
    const fs::path base = fs::temp_directory_path();
    for (unsigned attempt = 0;; ++attempt) {
        const fs::path candidate =
            base / ("voltari-test-" + std::to_string(std::random_device()()) + "-" +
                    std::to_string(attempt));
        if (fs::create_directory(candidate)) {
            return candidate;
        }
    }
}

} // namespace

TestSandbox::TestSandbox()
    : fRoot(makeUniqueFolder())
{
    gRoot = fRoot;
    const struct {
        const char* variable;
        const char* folder;
    } layout[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_STATE_HOME", "state"},
        {"XDG_CONFIG_DIRS", "machine-config"},
        {"XDG_RUNTIME_DIR", "runtime"},
        {"TMPDIR", "tmp"},
#ifdef _WIN32
        {"USERPROFILE", "home"},
        {"APPDATA", "data"},
        {"TEMP", "tmp"},
        {"TMP", "tmp"},
#endif
    };
    for (const auto& [variable, folder] : layout) {
        fs::create_directories(fRoot / folder);
        setVariable(variable, fRoot / folder);
    }
    fs::permissions(fRoot / "runtime", fs::perms::owner_all, fs::perm_options::replace);
}

TestSandbox::~TestSandbox()
{
    if (std::getenv("VOLTARI_KEEP_TEST_FILES") == nullptr) {
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
    }
}

const fs::path& TestSandbox::root()
{
    if (gRoot.empty()) {
        throw std::logic_error("The test sandbox is made in the test program's main()");
    }
    return gRoot;
}

fs::path makeTestFolder(const std::string& name)
{
    const fs::path folder = TestSandbox::root() / "work" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}
