/*
 * Tests utl::BitArray, a growable array of bits kept in 32-bit words, whose word count is rounded
 * up to a multiple of the granularity. Bit i sits in word i / 32 at position i % 32, counting from
 * the low end, as the mask expectations show. Writes beyond the storage grow it and reads do not,
 * and the searches keep a cursor that FindFirst sets and FindNext advances. Words copies out up to
 * n raw words so that cases can compare masks.
 */
#include "util/BitArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every search returns this when no bit matches.
constexpr unsigned int kNone = 0xFFFFFFFFu;

std::vector<std::uint32_t> Words(const utl::BitArray& b, std::size_t n)
{
    std::vector<std::uint32_t> out;
    // Stops at the word count, so asking for more words than exist returns fewer.
    for (std::size_t i = 0; i < n && i < b.GetWordCount(); ++i)
        out.push_back(b.GetWords()[i]);
    return out;
}

TEST(BitArrayTest, ConstructorRoundsToTheGranularity)
{
    struct Case {
        const char* name;
        unsigned bits, granularity;
        std::uint64_t wantWords;
    };
    // Bits round up to whole words, then words round up to the granularity: 64 bits are 2 words,
    // raised to 3; 97 bits are 4 words, raised to 6; a granularity of 0 is treated as 1.
    const Case kCases[] = {
        {"1 bit, granularity 32", 1, 32, 32},
        {"no bits", 0, 32, 0},
        {"33 bits, granularity 1", 33, 1, 2},
        {"64 bits, granularity 3", 64, 3, 3},
        {"97 bits, granularity 3", 97, 3, 6},
        {"granularity 0 acts as 1", 40, 0, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        utl::BitArray b(c.bits, c.granularity);
        EXPECT_EQ(b.GetWordCount(), c.wantWords);
        EXPECT_EQ(b.GetSize(), c.wantWords * 32);
        EXPECT_EQ(b.CountSet(), 0u);
    }
    // A default array has no words and granularity 32, and reading it or running whole-array
    // operations on it must not fail.
    utl::BitArray empty;
    EXPECT_EQ(empty.GetWordCount(), 0u);
    EXPECT_EQ(empty.GetGranularity(), 32u);
    EXPECT_EQ(empty.GetWords(), nullptr);
    EXPECT_FALSE(empty.Read(0));
    empty.ClearAll();
    empty.SetAll();
    EXPECT_EQ(empty.CountSet(), 0u);
}

TEST(BitArrayTest, WritingBeyondTheStorageGrows)
{
    struct Case {
        const char* name;
        unsigned granularity, bit;
        std::uint64_t wantWords;
    };
    // Growth rounds to the granularity: bit 5000 is in word 156, so 157 words round up to 160; bit
    // 1024 is in word 32, so 33 words become 64; with granularity 1, bit 1064 needs exactly 34.
    const Case kCases[] = {
        {"Set 5000 on 32 words", 32, 5000, 160},
        {"first bit of the next granule", 32, 1024, 64},
        {"last bit inside", 32, 1023, 32},
        {"granularity 1", 1, 1024 + 40, 34},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        utl::BitArray b(1024, c.granularity);
        b.Set(7);
        b.Set(1000);
        b.Set(c.bit);
        EXPECT_EQ(b.GetWordCount(), c.wantWords);
        EXPECT_TRUE(b.Read(7));
        EXPECT_TRUE(b.Read(1000));
        EXPECT_TRUE(b.Read(c.bit));
        // Setting a bit that is already set adds nothing to the count.
        EXPECT_EQ(b.CountSet(), c.bit == 1000 || c.bit == 7 ? 2u : 3u);
    }
}

TEST(BitArrayTest, SingleBitOperations)
{
    utl::BitArray b(64, 1);
    b.Set(31);
    EXPECT_EQ(b.CountSet(), 1u);
    b.Clear(31);
    EXPECT_FALSE(b.Read(31));
    // Toggle returns the bit's new state.
    EXPECT_TRUE(b.Toggle(32));
    EXPECT_FALSE(b.Toggle(32));
    b.Set(0, true);
    b.Set(63, true);
    b.Set(0, false);
    // Bit 63 is the top of word 1, so only 0x80000000 remains once bit 0 is cleared.
    EXPECT_EQ(Words(b, 2), (std::vector<std::uint32_t>{0, 0x80000000u}));
    b.Clear(500); // clearing beyond the storage grows it too
    EXPECT_EQ(b.GetWordCount(), 16u);
}

TEST(BitArrayTest, ReadBeyondTheStorageDoesNotGrow)
{
    utl::BitArray b(64, 2);
    EXPECT_FALSE(b.Read(10000000));
    EXPECT_EQ(b.GetWordCount(), 2u);
}

TEST(BitArrayTest, RangesUseExactMasks)
{
    enum Op { kSet, kClear, kToggle };
    struct Case {
        const char* name;
        Op op;
        bool startSet;
        unsigned first, last;
        std::vector<std::uint32_t> want;
    };
    // Ranges include both ends and do nothing when first is above last. Setting 8-71 gives
    // 0xFFFFFF00 in word 0, all of word 1 and 0xFF in word 2, and clearing 30-33 leaves 0x3FFFFFFF
    // and 0xFFFFFFFC.
    const Case kCases[] = {
        {"set 0-31: all of word 0", kSet, false, 0, 31, {0xFFFFFFFFu, 0, 0}},
        {"clear 0-31: exactly word 0", kClear, true, 0, 31, {0, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        {"toggle 5-3: nothing", kToggle, false, 5, 3, {0, 0, 0}},
        {"set 31-31", kSet, false, 31, 31, {0x80000000u, 0, 0}},
        {"set 32-63: all of word 1", kSet, false, 32, 63, {0, 0xFFFFFFFFu, 0}},
        {"set 31-32 across words", kSet, false, 31, 32, {0x80000000u, 1, 0}},
        {"set 4-7", kSet, false, 4, 7, {0xF0, 0, 0}},
        {"set 0-95 whole words", kSet, false, 0, 95, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        {"set 8-71 middle word whole", kSet, false, 8, 71, {0xFFFFFF00u, 0xFFFFFFFFu, 0xFFu}},
        {"clear 30-33", kClear, true, 30, 33, {0x3FFFFFFFu, 0xFFFFFFFCu, 0xFFFFFFFFu}},
        {"toggle 0-63", kToggle, false, 0, 63, {0xFFFFFFFFu, 0xFFFFFFFFu, 0}},
        {"last word before first word: nothing", kSet, false, 40, 20, {0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        utl::BitArray b(96, 1);
        if (c.startSet)
            b.SetAll();
        switch (c.op) {
        case kSet: b.SetRange(c.first, c.last); break;
        case kClear: b.ClearRange(c.first, c.last); break;
        case kToggle: b.ToggleRange(c.first, c.last); break;
        }
        EXPECT_EQ(Words(b, 3), c.want);
    }
}

TEST(BitArrayTest, RangesGrowTheStorage)
{
    struct Case {
        const char* name;
        int op;
        unsigned last;
        std::uint64_t wantWords;
    };
    // Granularity 1 makes growth exact. SetRange to 31 needs only word 0, while ClearRange and
    // ToggleRange to 31 also grow to word 1. SetRange to 100 reaches word 3, giving 4 words.
    const Case kCases[] = {
        {"set grows to the word of last", 0, 31, 1},
        {"clear grows to the word of last + 1", 1, 31, 2},
        {"toggle grows to the word of last + 1", 2, 31, 2},
        {"set far", 0, 100, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        utl::BitArray b(1, 1);
        if (c.op == 0)
            b.SetRange(0, c.last);
        else if (c.op == 1)
            b.ClearRange(0, c.last);
        else
            b.ToggleRange(0, c.last);
        EXPECT_EQ(b.GetWordCount(), c.wantWords);
    }
}

TEST(BitArrayTest, WholeArrayOperations)
{
    utl::BitArray b(64, 1);
    b.SetAll();
    EXPECT_EQ(b.CountSet(), 64u);
    b.Clear(3);
    b.ToggleAll();
    // After SetAll, clearing bit 3 and then toggling all leaves only bit 3 set.
    EXPECT_EQ(b.CountSet(), 1u);
    EXPECT_TRUE(b.Read(3));
    b.ClearAll();
    EXPECT_EQ(b.CountSet(), 0u);
}

TEST(BitArrayTest, Searches)
{
    utl::BitArray b(128, 1);
    EXPECT_EQ(b.FindFirst(true), kNone);
    EXPECT_EQ(b.FindLast(true), kNone);
    EXPECT_EQ(b.FindFirst(false), 0u);
    for (unsigned bit : {3u, 31u, 32u, 100u})
        b.Set(bit);
    std::vector<unsigned> found;
    // FindNext continues from the previous find, so the loop visits the set bits in rising order
    // until it gets kNone.
    for (unsigned bit = b.FindFirst(true); bit != kNone; bit = b.FindNext(true))
        found.push_back(bit);
    EXPECT_EQ(found, (std::vector<unsigned>{3, 31, 32, 100}));
    EXPECT_EQ(b.FindNext(true), kNone);
    EXPECT_EQ(b.FindLast(true), 100u);
    // With no higher bit set, the last clear bit is the top of the 128.
    EXPECT_EQ(b.FindLast(false), 127u);
    EXPECT_EQ(b.CountSet(), 4u);
    EXPECT_EQ(b.FindNext(true), kNone); // the cursor stays on the last set bit

    EXPECT_EQ(b.FindFirst(false), 0u);
    EXPECT_EQ(b.FindNext(false), 1u);
    EXPECT_EQ(b.FindNext(false), 2u);
    // FindFirst(false) resets the cursor, and FindNext(false) then skips the set bit 3.
    EXPECT_EQ(b.FindNext(false), 4u);

    utl::BitArray ones(64, 1);
    ones.SetAll();
    EXPECT_EQ(ones.FindLast(false), kNone);
    EXPECT_EQ(ones.FindFirst(false), kNone);
    EXPECT_EQ(ones.FindFirst(true), 0u);
}

TEST(BitArrayTest, CopyAndAssignment)
{
    utl::BitArray a(64, 2);
    a.Set(5);
    a.Set(40);
    utl::BitArray copy(a);
    // Copy construction takes the source's words and its granularity.
    EXPECT_EQ(copy.GetWordCount(), 2u);
    EXPECT_EQ(copy.GetGranularity(), 2u);
    EXPECT_TRUE(copy.Read(40));

    utl::BitArray target(1000, 4);
    target.Set(900);
    target = a;
    // Assignment takes the source's word count, dropping the target's larger storage along with
    // bit 900.
    EXPECT_EQ(target.GetWordCount(), 2u);
    EXPECT_EQ(target.GetGranularity(), 4u); // keeps its own
    EXPECT_TRUE(target.Read(5));
    EXPECT_FALSE(target.Read(900));

    utl::BitArray& same = target;
    // Assigning an array to itself must keep its bits.
    target = same;
    EXPECT_TRUE(target.Read(40));
    EXPECT_EQ(target.CountSet(), 2u);

    utl::BitArray empty;
    target = empty;
    EXPECT_EQ(target.GetWordCount(), 0u);
    EXPECT_FALSE(target.Read(5));
}

TEST(BitArrayTest, CheckSizeAndCalcSize)
{
    utl::BitArray b(32, 4);
    // With granularity 4, CheckSize(5) rounds 5 words up to 8, and the smaller request that
    // follows leaves the storage at 8.
    b.CheckSize(5);
    EXPECT_EQ(b.GetWordCount(), 8u);
    b.CheckSize(2);
    EXPECT_EQ(b.GetWordCount(), 8u);
    b.CalcSize();
    // CalcSize gives 8 words times 32 bits, 256.
    EXPECT_EQ(b.GetSize(), 256u);
}

} // namespace
