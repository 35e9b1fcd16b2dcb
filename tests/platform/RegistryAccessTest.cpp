/*
 * Checks the rules applied between a caller and a registry store: outer backslashes are cut from
 * key paths, a hive that refuses the user is passed over, and failed writes or unusable values
 * raise RegistryError. FakeStore plays the system by keeping values in a map. A test sets up its
 * refused hives, values or write failure, calls the functions with the store as first argument,
 * and then looks at the answer, the map or the recorded paths.
 */
#include "platform/RegistryAccess.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <tuple>

namespace {

using platform::registry::Hive;
using platform::registry::KeyAccess;
using platform::registry::KeyStore;
using platform::registry::OpenKey;
using platform::registry::RegistryError;
using platform::registry::StoredValue;
namespace registry = platform::registry;

const std::string key = "\\Software\\Imbriq S.A.\\Imbriq ERP\\";
// The form in which the store gets `key`. FakeStore compares paths letter by letter, so values are
// planted and looked up under this one.
const std::string storeKey = "Software\\Imbriq S.A.\\Imbriq ERP";

// A store as the system behaves towards a user: hives in `refused` can be neither opened nor
// created (the machine's store for a standard user on Windows).
class FakeStore final : public KeyStore {
public:
    using Location = std::tuple<Hive, std::string, std::string>;

    std::set<Hive> refused;
    std::map<Location, StoredValue> values;
    // When set, each write stores nothing and returns this text as its reason; an empty optional
    // means success.
    std::optional<std::string> writeFailure;
    // Grows with each call of open() and exists(), refused hives included, so tests can see which
    // paths arrived and how many.
    std::vector<std::string> openedPaths;

    // A null pointer means refused. Any other key opens even when nothing is stored under it, so a
    // missing value shows only when it is read. The kind of access asked for makes no difference
    // here.
    std::unique_ptr<OpenKey> open(Hive hive, const std::string& keyPath, KeyAccess) override
    {
        openedPaths.push_back(keyPath);
        if (refused.contains(hive)) {
            return nullptr;
        }
        return std::make_unique<Key>(*this, hive, keyPath);
    }

    // The map has no keys of their own: one exists only while a value is stored under exactly this
    // path, and the parent of such a key does not count.
    bool exists(Hive hive, const std::string& keyPath) override
    {
        openedPaths.push_back(keyPath);
        return std::any_of(values.begin(), values.end(), [&](const auto& entry) {
            return std::get<0>(entry.first) == hive && std::get<1>(entry.first) == keyPath;
        });
    }

private:
    // Holds a reference to its store and no copy, so writes are seen by keys opened later, and the
    // store must outlive each key.
    class Key final : public OpenKey {
    public:
        Key(FakeStore& store, Hive hive, std::string path)
            : store_(store)
            , hive_(hive)
            , path_(std::move(path))
        {}

        StoredValue value(const std::string& valueName) override
        {
            const auto found = store_.values.find({hive_, path_, valueName});
            // A default StoredValue stands for a value that is not there.
            return found != store_.values.end() ? found->second : StoredValue{};
        }

        std::optional<std::string> setString(const std::string& valueName,
                                             const std::string& value) override
        {
            if (!store_.writeFailure) {
                store_.values[{hive_, path_, valueName}] = {StoredValue::Kind::String, value};
            }
            return store_.writeFailure;
        }

    private:
        FakeStore& store_;
        Hive hive_;
        std::string path_;
    };
};

TEST(RegistryAccess, AMachineStoreRefusedToTheUserIsSkippedSilentlyAndReadsAsNothing)
{
    FakeStore store;
    store.refused = {Hive::LocalMachine};
    // Planted directly in the map, past the refusal. The empty read below is then due to the
    // refused hive and not to a missing value.
    store.values[{Hive::LocalMachine, storeKey, "WindowsUser"}] = {StoredValue::Kind::String,
                                                                   "maria"};

    EXPECT_NO_THROW(registry::writeString(store, Hive::LocalMachine, key, "WindowsUser", "jose"));
    EXPECT_EQ(store.values.at({Hive::LocalMachine, storeKey, "WindowsUser"}).text, "maria");
    EXPECT_EQ(registry::readString(store, Hive::LocalMachine, key, "WindowsUser"), std::nullopt);

    // The same name works in the user's hive, which shows that the refusal holds for one hive and
    // not for the store.
    registry::writeString(store, Hive::CurrentUser, key, "WindowsUser", "jose");
    EXPECT_EQ(registry::readString(store, Hive::CurrentUser, key, "WindowsUser"), "jose");
}

TEST(RegistryAccess, AWriteThatFailsOnceTheKeyIsOpenRaisesTheSystemsReason)
{
    FakeStore store;
    store.writeFailure = "Access denied";
    // Caught by hand, since EXPECT_THROW would not let the message be checked: it must name the
    // value and give the system's reason.
    try {
        registry::writeString(store, Hive::CurrentUser, key, "BaseDados", "ERP");
        FAIL() << "a failed write was skipped";
    } catch (const RegistryError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("BaseDados"), std::string::npos) << message;
        EXPECT_NE(message.find("Access denied"), std::string::npos) << message;
    }
}

// One stored value and the result of reading it. The outer optional tells whether the read returns
// at all, the inner one is what it returns.
struct StoredCase {
    const char* name;
    StoredValue stored;
    // Nothing: the read raises RegistryError.
    std::optional<std::optional<std::string>> read;
};

class RegistryAccessRead : public testing::TestWithParam<StoredCase> {};

TEST_P(RegistryAccessRead, GivesStringsAndNothingElse)
{
    FakeStore store;
    store.values[{Hive::CurrentUser, storeKey, "Value"}] = GetParam().stored;
    if (GetParam().read) {
        EXPECT_EQ(registry::readString(store, Hive::CurrentUser, key, "Value"), *GetParam().read);
    } else {
        EXPECT_THROW(registry::readString(store, Hive::CurrentUser, key, "Value"), RegistryError);
    }
}

// "Missing" fills the outer optional with an empty inner one, so the read must return nothing. A
// bare std::nullopt, as for "NotAString", leaves the outer one empty, so the read must throw.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryAccessRead,
    testing::Values(
        StoredCase{"String", {StoredValue::Kind::String, "ERP"}, std::optional<std::string>("ERP")},
        StoredCase{"EmptyString", {StoredValue::Kind::String, ""}, std::optional<std::string>("")},
        StoredCase{"Missing", {StoredValue::Kind::Missing, ""}, std::optional<std::string>()},
        StoredCase{"NotAString", {StoredValue::Kind::NotString, ""}, std::nullopt},
        StoredCase{"Unreadable", {StoredValue::Kind::Unreadable, "Access denied"}, std::nullopt}),
    [](const testing::TestParamInfo<StoredCase>& info) { return info.param.name; });

struct KeyPathCase {
    const char* name;
    std::string given;
    std::string stored;
};

class RegistryAccessKeyPath : public testing::TestWithParam<KeyPathCase> {};

TEST_P(RegistryAccessKeyPath, ReachesTheStoreWithoutOuterBackslashes)
{
    FakeStore store;
    registry::writeString(store, Hive::CurrentUser, GetParam().given, "Value", "1");
    registry::readString(store, Hive::CurrentUser, GetParam().given, "Value");
    registry::keyExists(store, Hive::CurrentUser, GetParam().given);
    // The write and the read each open the key once and keyExists asks once, so the same stripped
    // path is expected three times.
    EXPECT_EQ(store.openedPaths, std::vector<std::string>(3, GetParam().stored));
}

// The last case is two backslashes, Software, one backslash, X and two backslashes. The outer ones
// go whatever their number, and the inner one stays as the separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryAccessKeyPath,
    testing::Values(KeyPathCase{"OuterBackslashes", key, storeKey},
                    KeyPathCase{"AlreadyBare", storeKey, storeKey},
                    KeyPathCase{"ManyOuterBackslashes", "\\\\Software\\X\\\\", "Software\\X"}),
    [](const testing::TestParamInfo<KeyPathCase>& info) { return info.param.name; });

TEST(RegistryAccess, AKeyPathWithoutANameIsRefused)
{
    FakeStore store;
    // The second path is two backslashes, which leaves nothing once they are cut, just like the
    // empty one.
    for (const std::string& path : {std::string(), std::string("\\\\")}) {
        EXPECT_THROW(registry::readString(store, Hive::CurrentUser, path, "Value"), RegistryError);
        EXPECT_THROW(registry::writeString(store, Hive::CurrentUser, path, "Value", "1"),
                     RegistryError);
    }
    // The error must be raised before the store is asked, so no path was recorded.
    EXPECT_TRUE(store.openedPaths.empty());
}

} // namespace
