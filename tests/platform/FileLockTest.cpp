/*
 * Checks a file lock that is taken in its constructor, from a path and the longest wait in
 * milliseconds, and then asked through locked(). One test lets two holders in the same process
 * compete, the other names a file in a folder that was never made. Both time the constructor to
 * tell waiting from giving up at once.
 */
#include "platform/FileLock.h"

#include "TestSandbox.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

TEST(FileLock, ASecondHolderWaitsItsTimeOutAndHasTheLockOnceTheFirstLetsGo)
{
    const std::string path = (makeTestFolder("file-lock") / "list.guard").string();
    // An optional, so that reset() can destroy the first lock in the middle of the test.
    std::optional<platform::FileLock> first;
    first.emplace(path, 0);
    ASSERT_TRUE(first->locked());
    // Taking the lock writes nothing into the file.
    EXPECT_EQ(fs::file_size(path), 0U);

    const auto start = std::chrono::steady_clock::now();
    const platform::FileLock refused(path, 150);
    EXPECT_FALSE(refused.locked());
    // Allows 10 ms less than the 150 asked for, as timers are not exact.
    EXPECT_GE(since(start), 140ms);

    first.reset();
    const auto again = std::chrono::steady_clock::now();
    const platform::FileLock second(path, 5000);
    EXPECT_TRUE(second.locked());
    EXPECT_LT(since(again), 1000ms);
}

TEST(FileLock, AFileThatCannotBeMadeGivesNoLockWithoutWaiting)
{
    const fs::path missingFolder = makeTestFolder("file-lock-missing") / "gone";
    const auto start = std::chrono::steady_clock::now();
    const platform::FileLock lock((missingFolder / "list.guard").string(), 5000);
    EXPECT_FALSE(lock.locked());
    EXPECT_LT(since(start), 1000ms);
}

} // namespace
