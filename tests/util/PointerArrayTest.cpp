/*
 * Tests a growable array of void pointers, a typed owning wrapper over it and a handle table built
 * on it, mostly through table-driven cases that each build a fresh array. RecordingArray overrides
 * DeleteRange to log the ranges it is asked to dispose of, so the VoidPtrArray tests can see when
 * removal asks for deletion without freeing anything. P turns small integers into pointer values
 * and Contents reads them back, so expected contents are written as plain numbers. The
 * IndirectArray and HandleLookup tests store Tracked objects instead, whose destructors append
 * their ids to a log that shows what was deleted and in which order.
 */
#include "util/HandleLookup.h"
#include "util/IndirectArray.h"
#include "util/VoidPtrArray.h"

#include "FakeUnknown.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using utl_test::P;

// A concrete VoidPtrArray that records the ranges it is asked to dispose of.
class RecordingArray : public utl::VoidPtrArray {
public:
    // Forwards every argument unchanged, so the capacity and step rules checked below are those of
    // VoidPtrArray itself.
    RecordingArray(unsigned int size, unsigned int count, unsigned int delta, bool owns, bool doubling)
        : VoidPtrArray(size, count, delta, owns, doubling)
    {
    }
    // Only records the half-open range and frees nothing, so the integer pointers made by P are
    // never dereferenced.
    void DeleteRange(unsigned int start, unsigned int end) override { deleted.emplace_back(start, end); }

    // One entry per DeleteRange call, as (start, end); tests that expect no deletion check that it
    // stays empty.
    std::vector<std::pair<unsigned int, unsigned int>> deleted;
};

// Copies the used slots, 0 to Count(), as integers so EXPECT_EQ can compare them with a brace
// list; a null slot reads as 0.
std::vector<std::uintptr_t> Contents(const utl::VoidPtrArray& a)
{
    std::vector<std::uintptr_t> out;
    for (unsigned int i = 0; i < a.Count(); ++i)
        out.push_back(reinterpret_cast<std::uintptr_t>(a[i]));
    return out;
}

// Appends through Add, so filling past the capacity exercises the growth rule; a 0 in the list
// stores a null slot, as InsertAtFirstNullPosition relies on.
void Fill(utl::VoidPtrArray& a, std::initializer_list<std::uintptr_t> values)
{
    for (std::uintptr_t v : values)
        a.Add(P(v));
}

TEST(VoidPtrArrayTest, ConstructorSetsCapacityStepAndNullSlots)
{
    struct Case {
        const char* name;
        unsigned size, count, delta;
        bool doubling;
        unsigned wantCapacity, wantDelta;
    };
    // When count exceeds size, capacity is step * (count / step + 1), raised to twice the size
    // when doubling: 8, 20, 8 gives 8 * 3 = 24, above 16, while 16, 20, 8 gives twice 16 = 32,
    // beating 24. A step of 0 becomes 8 only when doubling.
    const Case kCases[] = {
        {"step 0 with doubling becomes 8", 32, 0, 0, true, 32, 8},
        {"step 0 without doubling stays 0", 32, 0, 0, false, 32, 0},
        {"handle table", 256, 256, 32, true, 256, 32},
        {"count above size, doubling", 8, 20, 8, true, 24, 8},
        {"count above size, twice the capacity wins", 16, 20, 8, true, 32, 8},
        {"count above size, no doubling", 16, 20, 8, false, 24, 8},
        {"count equal to a step multiple", 8, 16, 8, false, 24, 8},
        {"capacity 0", 0, 0, 8, true, 0, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingArray a(c.size, c.count, c.delta, true, c.doubling);
        EXPECT_EQ(a.Capacity(), c.wantCapacity);
        EXPECT_EQ(a.Delta(), c.wantDelta);
        EXPECT_EQ(a.Count(), c.count);
        // Slots created by a nonzero count start out null.
        for (unsigned int i = 0; i < a.Count(); ++i)
            EXPECT_EQ(a[i], nullptr);
    }
}

TEST(VoidPtrArrayTest, AddGrowsByTheGrowthRule)
{
    struct Case {
        const char* name;
        unsigned size, delta;
        bool doubling;
        unsigned adds, wantCapacity;
    };
    // With doubling, a full array grows to the larger of twice its capacity and the step: 32 with
    // step 8 goes to 64, 0 goes to 8 and then 16, and 4 with step 16 goes to 16. Without doubling
    // it adds the step, 4 to 8 to 12 over nine adds. Exactly filling the capacity does not grow
    // it.
    const Case kCases[] = {
        {"full 32, step 0 doubling: twice", 32, 0, true, 33, 64},
        {"full 32, step 16 no doubling: plus step", 32, 16, false, 33, 48},
        {"exactly full: no growth", 8, 8, true, 8, 8},
        {"capacity 0 doubling: the step", 0, 8, true, 1, 8},
        {"capacity 0 doubling, twice grown", 0, 8, true, 9, 16},
        {"step larger than twice the capacity", 4, 16, true, 5, 16},
        {"no doubling, two steps", 4, 4, false, 9, 12},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingArray a(c.size, 0, c.delta, false, c.doubling);
        for (unsigned int i = 0; i < c.adds; ++i)
            a.Add(P(i + 1));
        EXPECT_EQ(a.Capacity(), c.wantCapacity);
        ASSERT_EQ(a.Count(), c.adds);
        for (unsigned int i = 0; i < c.adds; ++i)
            EXPECT_EQ(a[i], P(i + 1));
    }
}

TEST(VoidPtrArrayTest, AddKeepsNullElements)
{
    RecordingArray a(2, 0, 2, false, true);
    // A null pointer is stored as an element, not skipped.
    a.Add(nullptr);
    a.Add(P(7));
    EXPECT_EQ(Contents(a), (std::vector<std::uintptr_t>{0, 7}));
}

TEST(VoidPtrArrayTest, InsertAtIndex)
{
    struct Case {
        const char* name;
        unsigned index;
        bool wantOk;
        std::vector<std::uintptr_t> want;
    };
    // An index equal to Count() appends; only an index above Count() is rejected, and then the
    // contents stay unchanged.
    const Case kCases[] = {
        {"front", 0, true, {9, 1, 2, 3}},
        {"middle", 1, true, {1, 9, 2, 3}},
        {"at the count appends", 3, true, {1, 2, 3, 9}},
        {"beyond the count fails", 4, false, {1, 2, 3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Capacity 3 with step 0 and doubling, so the step becomes 8; Fill leaves it full, a
        // successful insert grows it to the larger of 6 and 8, and a rejected one leaves it at 3.
        RecordingArray a(3, 0, 0, false, true);
        Fill(a, {1, 2, 3});
        EXPECT_EQ(a.Insert(c.index, P(9)), c.wantOk);
        EXPECT_EQ(Contents(a), c.want);
        EXPECT_EQ(a.Capacity(), c.wantOk ? 8u : 3u);
    }
}

TEST(VoidPtrArrayTest, InsertRangeOfAnotherArray)
{
    struct Case {
        const char* name;
        unsigned pos, start, end;
        bool move, owns, wantOk;
        std::vector<std::uintptr_t> want, wantSource;
    };
    // The source range is [start, end); start >= end or a position beyond Count() fails without
    // touching either array. A move nulls the copied source slots only when the receiving array
    // owns its elements; a non-owning receiver leaves the source intact.
    const Case kCases[] = {
        {"copy into the middle", 1, 0, 2, false, true, true, {1, 7, 8, 2, 3}, {7, 8, 9}},
        {"copy at the count appends", 3, 1, 3, false, true, true, {1, 2, 3, 8, 9}, {7, 8, 9}},
        {"move into an owning array nulls the source", 0, 1, 3, true, true, true, {8, 9, 1, 2, 3}, {7, 0, 0}},
        {"move into a non-owning array keeps the source",
         0,
         1,
         3,
         true,
         false,
         true,
         {8, 9, 1, 2, 3},
         {7, 8, 9}},
        {"empty range fails", 0, 2, 2, false, true, false, {1, 2, 3}, {7, 8, 9}},
        {"reversed range fails", 0, 2, 1, false, true, false, {1, 2, 3}, {7, 8, 9}},
        {"position beyond the count fails", 4, 0, 1, false, true, false, {1, 2, 3}, {7, 8, 9}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingArray a(8, 0, 8, c.owns, true);
        Fill(a, {1, 2, 3});
        RecordingArray source(8, 0, 8, true, true);
        Fill(source, {7, 8, 9});
        EXPECT_EQ(a.Insert(c.pos, source, c.start, c.end, c.move), c.wantOk);
        EXPECT_EQ(Contents(a), c.want);
        EXPECT_EQ(Contents(source), c.wantSource);
    }
}

TEST(VoidPtrArrayTest, InsertRangeGrowsToTheLargerOfStepAndNewCount)
{
    struct Case {
        const char* name;
        unsigned delta;
        bool doubling;
        unsigned wantCapacity;
    };
    // Capacity 4 holding 3 receives 3 more and needs 6: with step 8 it becomes 4 + 8 = 12 although
    // doubling is set, and with step 1 it becomes exactly 6.
    const Case kCases[] = {
        {"step wins, never doubled", 8, true, 12},
        {"new count wins", 1, false, 6},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingArray a(4, 0, c.delta, false, c.doubling);
        Fill(a, {1, 2, 3});
        RecordingArray source(4, 0, 4, false, true);
        Fill(source, {7, 8, 9});
        ASSERT_TRUE(a.Insert(1, source, 0, 3, false));
        EXPECT_EQ(a.Capacity(), c.wantCapacity);
        EXPECT_EQ(Contents(a), (std::vector<std::uintptr_t>{1, 7, 8, 9, 2, 3}));
    }
}

TEST(VoidPtrArrayTest, AddArrayGrowsWhenTheCountsReachTheCapacity)
{
    struct Case {
        const char* name;
        unsigned ownCount, otherCount, wantCapacity;
    };
    // Growth happens once own count plus other count reaches the capacity, not only beyond it, and
    // adds the other count and the step: 3 + 5 = 8 gives 8 + 5 + 8 = 21, and a full 8 with an
    // empty other gives 16.
    const Case kCases[] = {
        {"3 + 5 into 8 grows to 8 + 5 + step", 3, 5, 21},
        {"3 + 4 into 8 fits", 3, 4, 8},
        {"empty other into a full array", 8, 0, 16},
        {"both empty", 0, 0, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The expected contents are the array's own elements followed by the other's, in order.
        RecordingArray a(8, 0, 8, false, true);
        RecordingArray other(8, 0, 8, false, true);
        std::vector<std::uintptr_t> want;
        for (unsigned int i = 0; i < c.ownCount; ++i) {
            a.Add(P(i + 1));
            want.push_back(i + 1);
        }
        for (unsigned int i = 0; i < c.otherCount; ++i) {
            other.Add(P(100 + i));
            want.push_back(100 + i);
        }
        a.Add(other);
        EXPECT_EQ(a.Capacity(), c.wantCapacity);
        EXPECT_EQ(Contents(a), want);
    }
}

TEST(VoidPtrArrayTest, InsertAtFirstNullPosition)
{
    RecordingArray a(4, 0, 4, false, true);
    Fill(a, {1, 0, 3, 0});
    // Returns the index used: holes are filled lowest first, at 1 then 3, and with none left the
    // element is appended at Count(), here 4.
    EXPECT_EQ(a.InsertAtFirstNullPos(P(9)), 1u);
    EXPECT_EQ(a.InsertAtFirstNullPos(P(8)), 3u);
    EXPECT_EQ(a.InsertAtFirstNullPos(P(7)), 4u);
    EXPECT_EQ(Contents(a), (std::vector<std::uintptr_t>{1, 9, 3, 8, 7}));
}

TEST(VoidPtrArrayTest, SetOrAddGrowsAndFillsWithNull)
{
    struct Case {
        const char* name;
        unsigned delta;
        bool doubling;
        unsigned index, wantCount, wantCapacity;
    };
    // An index below Count() reuses the slot, and one within the capacity only raises the count.
    // Beyond the capacity, the new capacity is index plus step, or twice the capacity if doubling
    // and larger: 10 + 8 = 18, 9 + 8 = 17, twice 8 = 16 beats 9 + 2, and 40 + 8 = 48.
    const Case kCases[] = {
        {"within the count", 8, true, 1, 2, 8},
        {"within the capacity", 8, true, 5, 6, 8},
        {"beyond the capacity, step plus index wins", 8, true, 10, 11, 18},
        {"beyond the capacity, twice wins", 2, true, 9, 10, 16},
        {"beyond the capacity by one, step plus index", 8, true, 9, 10, 17},
        {"beyond the capacity, no doubling", 2, false, 10, 11, 12},
        {"far beyond, doubling", 8, true, 40, 41, 48},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingArray a(8, 0, c.delta, false, c.doubling);
        Fill(a, {1, 2});
        // SetOrAdd returns a reference to the slot, so the element is written through it after any
        // growth.
        a.SetOrAdd(c.index) = P(9);
        EXPECT_EQ(a.Count(), c.wantCount);
        EXPECT_EQ(a.Capacity(), c.wantCapacity);
        EXPECT_EQ(a[c.index], P(9));
        EXPECT_EQ(a[0], c.index == 0 ? P(9) : P(1));
        // Gap slots between the old count and the index are null.
        for (unsigned int i = 2; i < c.index; ++i)
            EXPECT_EQ(a[i], nullptr);
    }
}

TEST(VoidPtrArrayTest, InitOnlyGrows)
{
    RecordingArray a(8, 0, 8, false, true);
    Fill(a, {1, 2, 3});
    // A count below the current one is ignored, so Init never shrinks and, as the last check
    // shows, never calls DeleteRange.
    a.Init(2);
    EXPECT_EQ(Contents(a), (std::vector<std::uintptr_t>{1, 2, 3}));
    a.Init(5);
    EXPECT_EQ(Contents(a), (std::vector<std::uintptr_t>{1, 2, 3, 0, 0}));
    a.Init(20);
    EXPECT_EQ(a.Count(), 20u);
    EXPECT_EQ(a.Capacity(), 24u); // 8 * (20 / 8 + 1), above twice 8
    EXPECT_TRUE(a.deleted.empty());
}

TEST(VoidPtrArrayTest, SetCountShrinksOnlyWhenThreeQuartersAreUnused)
{
    struct Case {
        const char* name;
        unsigned capacity, delta, count, newCount, wantCapacity;
        bool wantDelete;
    };
    // Capacity 64 holding 40. Any shrink asks DeleteRange for [newCount, oldCount), but the
    // capacity halves just once, and only when fewer than a quarter of the slots stay used and
    // half is not below the step: 15, 3 or 0 give 32, 16 keeps 64, and step 64 blocks halving.
    // Growing to 70 follows the constructor rule, 8 * (70 / 8 + 1) = 72, raised to twice 64 = 128.
    const Case kCases[] = {
        {"3 of 64: halved once", 64, 8, 40, 3, 32, true},
        {"20 of 64: kept", 64, 8, 40, 20, 64, true},
        {"15 of 64: halved", 64, 8, 40, 15, 32, true},
        {"16 of 64: a quarter exactly is kept", 64, 8, 40, 16, 64, true},
        {"half below the step: kept", 64, 64, 40, 3, 64, true},
        {"half equal to the step: halved", 64, 32, 40, 3, 32, true},
        {"to zero", 64, 8, 40, 0, 32, true},
        {"same count: nothing", 64, 8, 40, 40, 64, false},
        {"growing: initial-size rule", 64, 8, 40, 70, 128, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingArray a(c.capacity, 0, c.delta, false, true);
        for (unsigned int i = 0; i < c.count; ++i)
            a.Add(P(i + 1));
        a.SetCount(c.newCount);
        EXPECT_EQ(a.Count(), c.newCount);
        EXPECT_EQ(a.Capacity(), c.wantCapacity);
        if (c.wantDelete) {
            ASSERT_EQ(a.deleted.size(), 1u);
            EXPECT_EQ(a.deleted[0], std::make_pair(c.newCount, c.count));
        } else {
            EXPECT_TRUE(a.deleted.empty());
        }
        // Surviving elements keep their values; slots added by growing are null.
        for (unsigned int i = 0; i < std::min(c.newCount, c.count); ++i)
            EXPECT_EQ(a[i], P(i + 1));
        for (unsigned int i = c.count; i < c.newCount; ++i)
            EXPECT_EQ(a[i], nullptr);
    }
}

TEST(VoidPtrArrayTest, DetachRange)
{
    struct Case {
        const char* name;
        unsigned long start, end;
        bool owns, del, wantOk;
        std::vector<std::uintptr_t> want;
        bool wantDelete;
    };
    // Removes [start, end) and closes the gap; DeleteRange is called only when the array owns and
    // del is set. end may equal Count() but not exceed it, and an empty range fails.
    const Case kCases[] = {
        {"owning with delete", 1, 3, true, true, true, {1, 4, 5}, true},
        {"owning without delete", 1, 3, true, false, true, {1, 4, 5}, false},
        {"non-owning with delete", 1, 3, false, true, true, {1, 4, 5}, false},
        {"up to the count", 3, 5, true, true, true, {1, 2, 3}, true},
        {"empty range fails", 2, 2, true, true, false, {1, 2, 3, 4, 5}, false},
        {"end beyond the count fails", 3, 6, true, true, false, {1, 2, 3, 4, 5}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingArray a(8, 0, 8, c.owns, true);
        Fill(a, {1, 2, 3, 4, 5});
        EXPECT_EQ(a.DetachRange(c.start, c.end, c.del), c.wantOk);
        EXPECT_EQ(Contents(a), c.want);
        EXPECT_EQ(!a.deleted.empty(), c.wantDelete);
    }
}

TEST(VoidPtrArrayTest, FindAndDetachByPointer)
{
    RecordingArray a(8, 0, 8, true, true);
    Fill(a, {1, 0, 2, 1});
    // Find returns the first match, also for nullptr, and 0xFFFFFFFF when nothing matches.
    EXPECT_EQ(a.Find(P(1)), 0u);
    EXPECT_EQ(a.Find(nullptr), 1u);
    EXPECT_EQ(a.Find(P(42)), 0xFFFFFFFFu);
    EXPECT_FALSE(a.Detach(P(42)));
    // On an owning array Detach asks DeleteRange for the single slot [2, 3) and removes it,
    // shifting the later 1 down.
    EXPECT_TRUE(a.Detach(P(2)));
    EXPECT_EQ(Contents(a), (std::vector<std::uintptr_t>{1, 0, 1}));
    ASSERT_EQ(a.deleted.size(), 1u);
    EXPECT_EQ(a.deleted[0], std::make_pair(2u, 3u));
}

TEST(VoidPtrArrayTest, ResizeAndCloneDataKeepTheUsedSlots)
{
    RecordingArray a(2, 0, 2, false, true);
    Fill(a, {1, 2});
    // CloneData returns a new[] buffer of the requested size holding the used slots, which the
    // caller frees with delete[].
    void** clone = a.CloneData(5);
    EXPECT_EQ(clone[0], P(1));
    EXPECT_EQ(clone[1], P(2));
    delete[] clone;
    // Resize sets the capacity to exactly 5; Grow then doubles it to 10, since twice 5 exceeds the
    // step of 2.
    a.Resize(5);
    EXPECT_EQ(a.Capacity(), 5u);
    EXPECT_EQ(Contents(a), (std::vector<std::uintptr_t>{1, 2}));
    a.Grow();
    EXPECT_EQ(a.Capacity(), 10u);
}

// An element that logs its destruction.
struct Tracked {
    // Keeps a pointer to the log, so the log must outlive every Tracked; each test declares it
    // before the container that deletes them.
    Tracked(int id, std::vector<int>* log) : mId(id), mLog(log) {}
    ~Tracked() { mLog->push_back(mId); }
    int mId;
    std::vector<int>* mLog;
};

TEST(IndirectArrayTest, OwningArrayDeletesLastToFirst)
{
    std::vector<int> log;
    {
        utl::IndirectArray<Tracked> a(4, 0, 4, true, true);
        for (int i = 1; i <= 3; ++i)
            a.Add(new Tracked(i, &log));
        // The null slot counts toward Count() but is skipped at destruction, so only three ids are
        // logged, 3 down to 1.
        a.Add(static_cast<Tracked*>(nullptr));
        EXPECT_EQ(a.Count(), 4u);
        EXPECT_EQ(a[1]->mId, 2);
    }
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
}

TEST(IndirectArrayTest, NonOwningArrayDeletesNothing)
{
    std::vector<int> log;
    // These stack objects log their own destruction only when the test returns, after the check.
    Tracked one(1, &log), two(2, &log);
    {
        utl::IndirectArray<Tracked> a(0, 0, 8, false, true);
        a.Add(&one);
        a.Add(&two);
        // None of these removals deletes anything, since the array does not own its elements.
        a.DeleteRange(0, 2);
        EXPECT_TRUE(a.Detach(&one));
        a.SetCount(0);
    }
    EXPECT_TRUE(log.empty());
}

TEST(IndirectArrayTest, RemovalDeletesOwnedElementsOnce)
{
    struct Case {
        const char* name;
        void (*remove)(utl::IndirectArray<Tracked>&, Tracked*);
        std::vector<int> want;
    };
    // Each case adds 1, 2, 3, passes a[1] (id 2) and removes through a different call. Several
    // deletions go last to first: SetCount(1) logs 3 then 2, DetachRange(0, 2) logs 2 then 1.
    // SetAt deletes the element it replaces.
    const Case kCases[] = {
        {"Detach by pointer", [](utl::IndirectArray<Tracked>& a, Tracked* p) { a.Detach(p); }, {2}},
        {"DeleteRange then SetCount(0)",
         [](utl::IndirectArray<Tracked>& a, Tracked*) {
             // DeleteRange deletes all three; the total of three deletions checked below shows
             // that SetCount(0) then finds nothing left to delete.
             a.DeleteRange(0, a.Count());
             a.SetCount(0);
         },
         {3, 2, 1}},
        {"SetCount(1)", [](utl::IndirectArray<Tracked>& a, Tracked*) { a.SetCount(1); }, {3, 2}},
        {"DetachRange with delete",
         [](utl::IndirectArray<Tracked>& a, Tracked*) { a.DetachRange(0, 2, true); },
         {2, 1}},
        {"SetAt replaces", [](utl::IndirectArray<Tracked>& a, Tracked*) { a.SetAt(1, nullptr); }, {2}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<int> log;
        {
            utl::IndirectArray<Tracked> a(4, 0, 4, true, true);
            for (int i = 1; i <= 3; ++i)
                a.Add(new Tracked(i, &log));
            c.remove(a, a[1]);
            EXPECT_EQ(log, c.want);
            log.clear();
        }
        // What the destructor logged plus what the removal logged must be three, so each element
        // is deleted exactly once.
        EXPECT_EQ(log.size() + c.want.size(), 3u);
    }
}

TEST(HandleLookupTest, HandsOutTheFirstFreeSlotFromOne)
{
    std::vector<int> log;
    // A default table already has 256 null slots, and slot 0 is never handed out, so handles start
    // at 1. Elements are owned: SetAt(1, nullptr) deletes id 1, and the freed slot is then the
    // first null again.
    utl::HandleLookup<unsigned int, Tracked> table;
    EXPECT_EQ(table.Count(), 256u);
    EXPECT_EQ(table.Capacity(), 256u);
    EXPECT_EQ(table.Insert(new Tracked(1, &log)), 1u);
    EXPECT_EQ(table.Insert(new Tracked(2, &log)), 2u);
    table.SetAt(1, nullptr);
    EXPECT_EQ(log, std::vector<int>{1});
    EXPECT_EQ(table.Insert(new Tracked(3, &log)), 1u);
    EXPECT_EQ(table[1]->mId, 3);
    EXPECT_EQ(table[0], nullptr);
}

TEST(HandleLookupTest, FullTableGrowsAndAppends)
{
    struct Case {
        const char* name;
        unsigned size, count, delta, inserts, wantLast, wantCapacity;
    };
    // When no slot from 1 up is null, the element is appended and the table grows by the array
    // rule: 4 slots with step 4 hand out 1 to 3, then append 4 into capacity 8. An empty table
    // gets handle 1 with capacity 4, its slot 0 left null; 400 handles past 256 slots reach
    // capacity 512.
    const Case kCases[] = {
        {"four slots, three free", 4, 4, 4, 4, 4, 8},
        {"empty table never hands out 0", 0, 0, 4, 1, 1, 4},
        {"one slot", 1, 1, 4, 1, 1, 4},
        {"many handles past the initial slots", 256, 256, 32, 400, 400, 512},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<int> log;
        utl::HandleLookup<unsigned int, Tracked> table(c.size, c.count, c.delta, true, true);
        unsigned int last = 0;
        for (unsigned int i = 0; i < c.inserts; ++i)
            last = table.Insert(new Tracked(static_cast<int>(i), &log));
        EXPECT_EQ(last, c.wantLast);
        EXPECT_EQ(table.Capacity(), c.wantCapacity);
        EXPECT_EQ(table[0], nullptr);
    }
}

} // namespace
