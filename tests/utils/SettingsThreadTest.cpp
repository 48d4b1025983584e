// Readers on other threads while the GUI thread writes and owners come and go.

#include "utils/Settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Three reader threads poll one key while this thread writes 1 to 60 and a fourth thread keeps
// subscribing and unsubscribing.
TEST(SettingsThreadTest, ReadersNeverSeeAnOlderValueWhileSubscriptionsChange)
{
    const std::string key = "thread/counter";
    constexpr int kWrites = 60;
    // Sets the start value, so the readers' first baseline of 0 holds.
    GlobalSettings::setValue(key, 0);
    std::atomic<bool> done{false};
    std::atomic<int> called{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&, r] {
            // A first read of a key of its own goes to the storage.
            EXPECT_EQ(GlobalSettings::getValue<int>("thread/first read " + std::to_string(r)), 0);
            // A system row's default must also be readable from another thread.
            EXPECT_EQ(GlobalSettings::getValue<int>("SyncRequestTimeoutMs"), 30000);
            int last = 0;
            while (!done.load()) {
                const int seen = GlobalSettings::getValue<int>(key);
                // Values must never go down: a reader may skip writes but never sees an older one.
                EXPECT_GE(seen, last);
                last = seen;
            }
            // done is set only after the last write, so that value is visible by now.
            EXPECT_EQ(GlobalSettings::getValue<int>(key), kWrites);
        });
    }
    std::thread subscriber([&] {
        const char owner = 'o';
        // Each subscription calls its callback at once, so called grows even if no write lands
        // while it is subscribed.
        while (!done.load()) {
            GlobalSettings::subscribeChange(
                key, [&] { ++called; }, &owner);
            GlobalSettings::unsubscribeChange(key, &owner);
        }
    });

    for (int value = 1; value <= kWrites; ++value)
        GlobalSettings::setValue(key, value);
    // Stops the reader and subscriber loops once all 60 writes are done.
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    subscriber.join();
    // Proves the subscriber loop ran at least once.
    EXPECT_GT(called.load(), 0);
    EXPECT_EQ(GlobalSettings::getValue<int>(key), kWrites);
}

} // namespace
