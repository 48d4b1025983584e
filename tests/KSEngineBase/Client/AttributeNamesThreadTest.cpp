#include "CAF/String/CAFString.h"
#include "KSEngineBase/Client/AttributeType.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using lxe::AttributeType;

// Fixture classes are decoded on sync threads: the name tables and the class
// lookup are read from several threads at once, the lookup built by the first.
TEST(AttributeNamesThreadTest, ConversionsFromSeveralThreads)
{
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&mismatches] {
            for (std::uint32_t type = 0; type < 600; ++type) {
                const CAF::String name = AttributeType(type).ToString();
                const std::uint32_t back = AttributeType::FromString(name);
                if (back != type || AttributeType::GetAttributeClass(type) > 3)
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
