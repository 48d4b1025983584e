// The ThreadSanitizer pass still sees races in our code next to Qt: a cache map
// shared without a lock, as the settings store would be without its mutex.

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

namespace {

[[noreturn]] void ShareAMapWithoutALock()
{
    std::map<std::string, QVariant> cache;
    // Relaxed, so the hand-shake orders nothing for ThreadSanitizer; it only makes
    // the two loops overlap on a loaded machine.
    std::atomic<bool> started{false};
    std::thread writer([&] {
        started.store(true, std::memory_order_relaxed);
        for (int i = 0; i < 100000; ++i)
            cache["key " + std::to_string(i % 10)] = QString::number(i);
    });
    while (!started.load(std::memory_order_relaxed))
        std::this_thread::yield();
    for (int i = 0; i < 100000; ++i)
        cache.find("key 3");
    writer.join();
    std::exit(0);
}

TEST(RaceDetectionThreadDeathTest, AnUnguardedCacheIsReported)
{
#ifndef __SANITIZE_THREAD__
    GTEST_SKIP() << "only the ThreadSanitizer build can tell";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShareAMapWithoutALock(), ::testing::ExitedWithCode(66), "ThreadSanitizer: data race");
}

} // namespace
