// With the program's heap settings, outside a sanitizer (off_main_heap_child
// says how): plain threads take the main thread's heap in turn with another,
// those started off it never do, and a thread's freed small blocks are
// sorted when it asks.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#ifdef KS_OFF_MAIN_HEAP_CHILD
namespace {

TEST(OffMainHeapChildTest, WorkStartedOffTheMainHeapStaysOffIt)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> child(popen(KS_OFF_MAIN_HEAP_CHILD, "r"), pclose);
    ASSERT_NE(child, nullptr);
    int mainOnMain = 0;
    int plain = 0;
    int off = 0;
    int threads = 0;
    unsigned long long freed = 0;
    unsigned long long sorted = 0;
    ASSERT_EQ(
        std::fscanf(child.get(), "main %d plain %d off %d of %d\n", &mainOnMain, &plain, &off, &threads), 4);
    ASSERT_EQ(std::fscanf(child.get(), "freed %llu sorted %llu", &freed, &sorted), 2);
    EXPECT_EQ(mainOnMain, 1);
    // The turn this guards against shows with plain threads.
    EXPECT_GT(plain, threads / 4);
    EXPECT_EQ(off, 0);
    EXPECT_GT(freed, 1000000U);
    EXPECT_LT(sorted, freed / 100);
}

} // namespace
#endif
