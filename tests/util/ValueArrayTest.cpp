/*
 * Tests utl::Array, its ArrayInit and ArrayAddOnAccess variants, and the GrowthSize rule they
 * share. It covers capacity growth, element lifetime across growth and removal, deep copying, and
 * leaving the array unchanged when a copy fails. Int arrays check sizes and values. Arrays of
 * Counted, whose static counters track live objects and copies, check that every construction is
 * matched by a destruction. The counters are shared by all tests, so tests that read smCopies
 * reset it first, and smLive must be back at 0 when each array goes out of scope.
 */
#include "util/Array.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

using IntArray = utl::Array<int, true, true>;

// A copied element (like the framework's object-info entries) that counts its
// constructions and destructions and can be made to fail its copy.
struct Counted {
    // Every constructor increments smLive and the destructor decrements it, so smLive is the
    // number of objects alive.
    Counted() : text("default") { ++smLive; }
    explicit Counted(std::string t) : text(std::move(t)) { ++smLive; }
    Counted(const Counted& other) : text(other.text)
    {
        // The throw happens before the increments, so a failed copy counts neither as live nor as
        // a copy.
        if (smThrowOnCopy)
            throw std::bad_alloc();
        ++smLive;
        ++smCopies;
    }
    // Assignment is defaulted and leaves the counters alone, so only constructions move them.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --smLive; }
    std::string text;
    static int smLive, smCopies;
    static bool smThrowOnCopy;
};
int Counted::smLive = 0;
int Counted::smCopies = 0;
bool Counted::smThrowOnCopy = false;

using CountedArray = utl::Array<Counted, false, true>;

std::vector<std::string> Texts(const CountedArray& a)
{
    std::vector<std::string> out;
    for (const Counted& c : a)
        out.push_back(c.text);
    return out;
}

// On a full array, Add grows capacity to the larger of twice the capacity and the step. 0 with
// step 8 becomes 8. 32 becomes 64. 4 with step 16 becomes 16, since twice is only 8. Exactly 32
// adds into 32 slots do not grow it. 17 adds from 0 go 8, then 16, then 32.
TEST(ArrayTest, AddGrowsToTheLargerOfTwiceAndTheStep)
{
    struct Case {
        const char* name;
        unsigned size, delta, adds, wantCapacity;
    };
    const Case kCases[] = {
        {"capacity 0, step 8", 0, 8, 1, 8},
        {"capacity 32, step 8", 32, 8, 33, 64},
        {"step larger than twice", 4, 16, 5, 16},
        {"exactly full", 32, 8, 32, 32},
        {"twice grown", 0, 8, 17, 32},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        IntArray a(c.size, c.delta);
        for (unsigned int i = 0; i < c.adds; ++i)
            a.Add(static_cast<int>(i) * 3);
        EXPECT_EQ(a.Capacity(), c.wantCapacity);
        ASSERT_EQ(a.Count(), c.adds);
        for (unsigned int i = 0; i < c.adds; ++i)
            EXPECT_EQ(a[i], static_cast<int>(i) * 3);
    }
}

TEST(ArrayTest, AddOfAnElementOfTheArrayItselfWhileGrowing)
{
    CountedArray a(1, 8);
    a.Add(Counted("x"));
    // a[0] refers into the storage this Add must replace, since capacity is 1. The value has to be
    // copied before the old storage is released.
    a.Add(a[0]);
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"x", "x"}));
}

TEST(ArrayTest, SetItemAndResizeKeepTheCount)
{
    IntArray a(2, 8);
    a.Add(1);
    a.Add(2);
    // SetItem replaces in place. Resize changes only the capacity, and the count stays 2.
    a.SetItem(1, 5);
    a.Resize(10);
    EXPECT_EQ(a.Capacity(), 10u);
    EXPECT_EQ(a.Count(), 2u);
    EXPECT_EQ(a[1], 5);
}

TEST(ArrayTest, CopiedElementsAreCopyConstructedWhenGrowing)
{
    Counted::smCopies = 0;
    {
        CountedArray a(2, 8);
        a.Add(Counted("a"));
        a.Add(Counted("b"));
        EXPECT_EQ(Counted::smCopies, 2);
        a.Add(Counted("c"));
        // Each Add of a temporary makes one copy. The third Add finds capacity 2 full, so both
        // stored elements are copy-constructed into new storage, giving 2 + 2 + 1 = 5. The old
        // copies and the temporary are destroyed, leaving 3 live.
        EXPECT_EQ(Counted::smCopies, 2 + 2 + 1); // two moved into new storage, one added
        EXPECT_EQ(Counted::smLive, 3);
        EXPECT_EQ(Texts(a), (std::vector<std::string>{"a", "b", "c"}));
    }
    EXPECT_EQ(Counted::smLive, 0);
}

TEST(ArrayTest, DetachClosesTheGap)
{
    struct Case {
        const char* name;
        unsigned pos;
        std::vector<std::string> want;
    };
    const Case kCases[] = {
        {"first", 0, {"b", "c", "d"}},
        {"middle", 1, {"a", "c", "d"}},
        {"last", 3, {"a", "b", "c"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        {
            CountedArray a(4, 4);
            for (const char* t : {"a", "b", "c", "d"})
                a.Add(Counted(t));
            // Detach removes the element at pos and shifts the later ones down one place: three,
            // two and zero elements for first, middle and last. For Counted, the removed element
            // is destroyed, so 3 stay live.
            a.Detach(c.pos);
            EXPECT_EQ(Texts(a), c.want);
            EXPECT_EQ(Counted::smLive, 3);

            IntArray ints(4, 4);
            for (int v : {1, 2, 3, 4})
                ints.Add(v);
            ints.Detach(c.pos);
            EXPECT_EQ(ints.Count(), 3u);
        }
        EXPECT_EQ(Counted::smLive, 0);
    }
}

TEST(ArrayTest, CopyIsDeep)
{
    CountedArray a(2, 8);
    a.Add(Counted("a"));
    // b gets its own copies, so changing b leaves a untouched.
    CountedArray b(a);
    b.SetItem(0, Counted("b"));
    EXPECT_EQ(Texts(a), std::vector<std::string>{"a"});
    EXPECT_EQ(Texts(b), std::vector<std::string>{"b"});
    a = b;
    // Self-assignment must keep the contents.
    a = a;
    EXPECT_EQ(Texts(a), std::vector<std::string>{"b"});
}

// Init(n) makes the count at least n, and new slots are default-constructed. If the count already
// reaches n, nothing changes (5 stays 5). If n fits the capacity, the capacity stays. Otherwise it
// takes the larger of twice the capacity and the next step multiple strictly above n. 20 gives 24,
// beating twice 8 = 16. 33 with capacity 32 gives 64 over 40. 16 with step 8 gives 24, not 16.
TEST(ArrayInitTest, InitGrowsByTheInitialSizeRule)
{
    struct Case {
        const char* name;
        unsigned size, delta, count, n, wantCapacity, wantCount;
    };
    const Case kCases[] = {
        {"count already enough", 8, 8, 5, 3, 8, 5},
        {"fits the capacity", 8, 8, 0, 8, 8, 8},
        {"next step multiple above n", 8, 8, 0, 20, 24, 20},
        {"twice the capacity wins", 32, 8, 0, 33, 64, 33},
        {"n a multiple of the step", 0, 8, 0, 16, 24, 16},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        utl::ArrayInit<int, true, true> a(c.size, c.delta);
        for (unsigned int i = 0; i < c.count; ++i)
            a.Add(1);
        EXPECT_TRUE(a.Init(c.n));
        EXPECT_EQ(a.Capacity(), c.wantCapacity);
        EXPECT_EQ(a.Count(), c.wantCount);
    }
}

// Handle maps and the stream object map grow by this rule with counts taken
// from their input, so sizes near 2^32 must not wrap round to a small buffer.
TEST(ArrayInitTest, GrowthSizeNeverWrapsBelowTheRequest)
{
    struct Case {
        const char* name;
        std::uint32_t capacity, n, step;
        bool doubling;
        std::uint32_t want;
    };
    const Case kCases[] = {
        {"step multiple above n", 8, 20, 8, true, 24},
        {"twice the capacity", 32, 33, 8, true, 64},
        {"without doubling", 32, 33, 8, false, 40},
        {"step multiple past 2^32 is capped", 32, 0xFFFFFFF9u, 8, true, 0xFFFFFFFFu},
        {"twice the capacity past 2^32 is capped", 0x80000000u, 0x80000001u, 8, true, 0xFFFFFFFFu},
        {"largest count", 0, 0xFFFFFFFFu, 1, false, 0xFFFFFFFFu},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t size = utl::GrowthSize(c.capacity, c.n, c.step, c.doubling);
        EXPECT_EQ(size, c.want);
        // Whatever the rule picks, the size must never fall below the request.
        EXPECT_GE(size, c.n);
    }
}

TEST(ArrayInitTest, FailedAllocationLeavesTheArrayUnchanged)
{
    {
        utl::ArrayInit<Counted, false, true> a(1, 8);
        a.Add(Counted("kept"));
        // A copy made while growing now throws bad_alloc. Init must report false and keep the old
        // count, capacity and element.
        Counted::smThrowOnCopy = true;
        EXPECT_FALSE(a.Init(4));
        Counted::smThrowOnCopy = false;
        EXPECT_EQ(a.Count(), 1u);
        EXPECT_EQ(a.Capacity(), 1u);
        EXPECT_EQ(a[0].text, "kept");
        // Once copies work again, Init fills the two new slots with default-constructed Counted,
        // whose text is "default".
        EXPECT_TRUE(a.Init(3));
        EXPECT_EQ(a[2].text, "default");
    }
    // Back to 0, so the failed attempt neither leaked nor destroyed an object twice.
    EXPECT_EQ(Counted::smLive, 0);
}

TEST(ArrayAddOnAccessTest, IndexingBeyondTheCountGrows)
{
    struct Case {
        const char* name;
        unsigned index, wantCount;
    };
    const Case kCases[] = {
        {"10 on an empty array", 10, 11},
        {"0 on an empty array", 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        utl::ArrayAddOnAccess<int, true, true> a(0, 8);
        // Indexing at or past the count grows the count to index + 1: 10 gives 11, 0 gives 1.
        a[c.index] = 42;
        EXPECT_EQ(a.Count(), c.wantCount);
        EXPECT_EQ(a[c.index], 42);
    }
    utl::ArrayAddOnAccess<int, true, true> a(0, 8);
    a[2] = 1;
    // Writing below the current count does not change it, so after a[2] the count stays 3.
    a[0] = 3;
    EXPECT_EQ(a.Count(), 3u);
}

} // namespace
