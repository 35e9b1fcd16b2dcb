#include "TestSandbox.h"

#include "platform/Registry.h"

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

#ifdef _WIN32
// The registry is one for every test of a Windows account or Wine prefix: each test process gets
// keys of its own in place of the user's and the machine's stores.
std::wstring registryBase(const fs::path& root)
{
    return L"Software\\Voltari tests\\" + root.filename().wstring();
}

void redirectRegistry(const fs::path& root)
{
    const std::wstring base = registryBase(root);
    HKEY user = nullptr;
    HKEY machine = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, (base + L"\\user").c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &user, nullptr) != ERROR_SUCCESS ||
        RegCreateKeyExW(HKEY_CURRENT_USER, (base + L"\\machine").c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &machine, nullptr) != ERROR_SUCCESS ||
        RegOverridePredefKey(HKEY_CURRENT_USER, user) != ERROR_SUCCESS) {
        throw std::runtime_error("Cannot give the test private registry keys");
    }
    RegCloseKey(user);
    // The machine's store is replaced for this program's own reads and writes only: Windows'
    // components read HKEY_LOCAL_MACHINE in the same process.
    platform::registry::replaceMachineStore(machine);
}

void removeRegistry(const fs::path& root)
{
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(static_cast<HKEY>(platform::registry::replaceMachineStore(nullptr)));
    RegDeleteTreeW(HKEY_CURRENT_USER, registryBase(root).c_str());
}
#endif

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
        {"LOCALAPPDATA", "local-data"},
        {"TEMP", "tmp"},
        {"TMP", "tmp"},
#endif
    };
    for (const auto& [variable, folder] : layout) {
        fs::create_directories(fRoot / folder);
        setVariable(variable, fRoot / folder);
    }
    fs::permissions(fRoot / "runtime", fs::perms::owner_all, fs::perm_options::replace);
#ifdef _WIN32
    redirectRegistry(fRoot);
#endif
}

TestSandbox::~TestSandbox()
{
    if (std::getenv("VOLTARI_KEEP_TEST_FILES") == nullptr) {
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
#ifdef _WIN32
        removeRegistry(fRoot);
#endif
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
