// Change callbacks of the settings store, in this process. Every test uses keys
// of its own: the store keeps its values and subscriptions for the whole run.

#include "utils/Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Each test gets a new fixture and its own mCalls, but the store stays the same for the whole run.
class SettingsSubscriptionTest : public ::testing::Test {
protected:
    // A callback that logs its name.
    GlobalSettings::Callback Logger(const std::string& name)
    {
        // Captures the name by value, so the callback stays valid after Logger returns.
        return [this, name] { mCalls.push_back(name); };
    }

    Calls TakeCalls()
    {
        Calls calls;
        // Swapping empties mCalls, so each check sees only the calls since the previous one.
        calls.swap(mCalls);
        return calls;
    }

    // Distinct owners: only their addresses count.
    const char mOwnerA = 'a';
    // Only the addresses of the owners are compared, never their values.
    const char mOwnerB = 'b';
    Calls mCalls;
};

TEST_F(SettingsSubscriptionTest, SubscribingCallsOnceAtOnceAndAnEmptyCallbackRegistersNothing)
{
    // Subscribing calls the new callback once, at once.
    GlobalSettings::subscribeChange("subscribe/once", Logger("first"), &mOwnerA);
    EXPECT_EQ(TakeCalls(), Calls{"first"});
    // An empty callback is neither called nor kept, with an owner or without one, so the write
    // below calls "first" alone.
    GlobalSettings::subscribeChange("subscribe/once", GlobalSettings::Callback(), &mOwnerB);
    GlobalSettings::subscribeChange("subscribe/once", GlobalSettings::Callback(), nullptr);
    EXPECT_EQ(TakeCalls(), Calls{});
    GlobalSettings::setValue("subscribe/once", 5);
    EXPECT_EQ(TakeCalls(), Calls{"first"});
}

// Ownerless entries run in the order they subscribed, then owned ones in theirs; an owner may hold
// several entries, so A appears twice.
TEST_F(SettingsSubscriptionTest, OwnerlessCallbacksRunFirstThenOwnersInSubscriptionOrder)
{
    const std::string key = "subscribe/order";
    GlobalSettings::subscribeChange(key, Logger("owned A"), &mOwnerA);
    GlobalSettings::subscribeChange(key, Logger("ownerless 1"), nullptr);
    GlobalSettings::subscribeChange(key, Logger("owned B"), &mOwnerB);
    GlobalSettings::subscribeChange(key, Logger("ownerless 2"), nullptr);
    GlobalSettings::subscribeChange(key, Logger("owned A"), &mOwnerA);
    // Drops the five calls made at subscription.
    TakeCalls();
    GlobalSettings::setValue(key, QString("x"));
    EXPECT_EQ(TakeCalls(), (Calls{"ownerless 1", "ownerless 2", "owned A", "owned B", "owned A"}));
}

TEST_F(SettingsSubscriptionTest, CallbacksReadTheNewValue)
{
    const std::string key = "subscribe/value";
    int seen = -1;
    GlobalSettings::subscribeChange(
        key, [&] { seen = GlobalSettings::getValue<int>(key); }, &mOwnerA);
    // The call at subscription reads 0, the int default of a key that holds nothing.
    EXPECT_EQ(seen, 0);
    GlobalSettings::setValue(key, 42);
    EXPECT_EQ(seen, 42);
}

// A key a test put in place is gone afterwards, from the store and the cache alike.
TEST_F(SettingsSubscriptionTest, ARemovedKeyReadsItsDefaultAndIsAnnounced)
{
    const std::string key = "subscribe/removed";
    int seen = -1;
    GlobalSettings::subscribeChange(
        key, [&] { seen = GlobalSettings::getValue<int>(key); }, &mOwnerA);
    GlobalSettings::setValue(key, 7);
    ASSERT_TRUE(GlobalSettings::hasValue(key));
    // Removal is announced: the callback runs and reads the default 0.
    GlobalSettings::removeValue(key);
    EXPECT_FALSE(GlobalSettings::hasValue(key));
    EXPECT_EQ(seen, 0);
    // With nothing stored, a read with its own default returns that default.
    EXPECT_EQ(GlobalSettings::getValue<int>(key, 3), 3);
    // 7 equals the removed value, yet the key counts as changed, so the callback runs again.
    GlobalSettings::setValue(key, 7);
    EXPECT_EQ(seen, 7) << "a value equal to the removed one is stored again";
    EXPECT_TRUE(GlobalSettings::hasValue(key));
}

TEST_F(SettingsSubscriptionTest, AnEqualValueOfAStoredKeyCallsNobody)
{
    const std::string key = "subscribe/equal";
    GlobalSettings::subscribeChange(key, Logger("cb"), nullptr);
    TakeCalls();
    // The key holds nothing yet, so the first true counts as a change; the second one equals it
    // and calls nobody.
    GlobalSettings::setValue(key, true);
    GlobalSettings::setValue(key, true);
    GlobalSettings::setValue(key, false);
    EXPECT_EQ(TakeCalls(), (Calls{"cb", "cb"}));
}

TEST_F(SettingsSubscriptionTest, UnsubscribingRemovesEveryEntryOfTheOwnerOnly)
{
    const std::string key = "subscribe/remove";
    // Unsubscribing from a key with no callbacks must do nothing.
    GlobalSettings::unsubscribeChange("subscribe/no list", &mOwnerA);
    GlobalSettings::subscribeChange(key, Logger("A1"), &mOwnerA);
    GlobalSettings::subscribeChange(key, Logger("B"), &mOwnerB);
    GlobalSettings::subscribeChange(key, Logger("A2"), &mOwnerA);
    GlobalSettings::subscribeChange(key, Logger("none"), nullptr);
    GlobalSettings::unsubscribeChange(key, &mOwnerA);
    // Passing nullptr removes no ownerless entry, so "none" still runs, first as always.
    GlobalSettings::unsubscribeChange(key, nullptr);
    TakeCalls();
    GlobalSettings::setValue(key, 1);
    EXPECT_EQ(TakeCalls(), (Calls{"none", "B"}));
}

// Callbacks may change the subscriptions of the key they are told about.
TEST_F(SettingsSubscriptionTest, CallbacksMaySubscribeAndUnsubscribeDuringANotification)
{
    const std::string key = "subscribe/reentrant";
    // A local owner, whose address stays valid until the test ends.
    const char ownerC = 'c';
    GlobalSettings::subscribeChange(key, Logger("ownerless"), nullptr);
    // Keeps the callback silent during its own call at subscription.
    bool armed = false;
    GlobalSettings::subscribeChange(
        key,
        [&] {
            if (!armed)
                return;
            // The calls that follow change the list while this notification walks it.
            mCalls.push_back("A drops B, adds C");
            GlobalSettings::unsubscribeChange(key, &mOwnerB);
            GlobalSettings::subscribeChange(key, Logger("C"), &ownerC);
            // Entries added mid-notification run in this same notification after the others, C
            // then late ownerless, instead of going ahead of the owned ones.
            GlobalSettings::subscribeChange(key, Logger("late ownerless"), nullptr);
            // Removing itself leaves A out of the next notification.
            GlobalSettings::unsubscribeChange(key, &mOwnerA);
        },
        &mOwnerA);
    GlobalSettings::subscribeChange(key, Logger("B"), &mOwnerB);
    TakeCalls();
    armed = true;

    GlobalSettings::setValue(key, 1);
    EXPECT_EQ(TakeCalls(), (Calls{"ownerless", "A drops B, adds C", "C", "late ownerless"}));
    GlobalSettings::setValue(key, 2);
    // In the next notification the ownerless entries go first again, then C.
    EXPECT_EQ(TakeCalls(), (Calls{"ownerless", "late ownerless", "C"}));
}

} // namespace
