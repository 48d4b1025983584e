// The ThreadSanitizer pass still sees races in our code next to Qt: a cache map
// shared without a lock, as the settings store would be without its mutex.

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <thread>

namespace {

[[noreturn]] void ShareAMapWithoutALock()
{
    std::map<std::string, QVariant> cache;
    std::thread writer([&] {
        for (int i = 0; i < 1000; ++i)
            cache["key " + std::to_string(i % 10)] = QString::number(i);
    });
    for (int i = 0; i < 1000; ++i)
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
