/*
 * Tests indexes that share one ObjectStore: an OrderedIndex that keeps positions as edited and a
 * SortedIndex that orders the store's items with a comparator. An edit made through one index
 * reaches every index over the same store, and each reports it to its observers. IndexTrace
 * records these reports as text lines, so cases compare both the traces and the item values. Tests
 * cover notifications, suspension, growth, find, reorder and sorted positions, and many end with
 * CheckHandleMapIntegrity to confirm the handle map still matches positions. A long random run
 * against a vector model and a death test for broken preconditions close the file.
 */
#include "CAF/CAFCore/CafCoreOrderedIndex.h"
#include "CAF/CAFCore/CafCoreSortedIndex.h"
#include "IndexTrace.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using CAFCore::Index;
using CAFCore::ObjectHandle;
using CAFCore::ObjectStore;
using CAFCore::OrderedIndex;
using CAFCore::SortedIndex;
using containertest::IndexTrace;
using containertest::Lines;
using containertest::MakeItem;
using containertest::Values;

class IndexTest : public containertest::NoLeakTest {};

// Two indexes over one store, each with its own trace.
struct TwoIndexes {
    // Declared first so it is destroyed last: in reverse order the traces detach first, then the
    // indexes go, and only then the store.
    ObjectStore store;
    OrderedIndex a{store};
    OrderedIndex b{store};
    IndexTrace traceA{a};
    IndexTrace traceB{b};
};

TEST_F(IndexTest, TwoIndexesOverOneStore)
{
    struct Case {
        const char* name;
        std::function<void(TwoIndexes&)> act;
        Lines traceA;
        Lines traceB;
        std::vector<int> valuesA;
        std::vector<int> valuesB;
    };
    // After fill both indexes show 1, 2, 3, since an add through either reaches both; both traces
    // are emptied so each case sees only its own act.
    const auto fill = [](TwoIndexes& t) {
        t.a.AddItem(MakeItem(1));
        t.a.AddItem(MakeItem(2));
        t.b.AddItem(MakeItem(3));
        t.traceA.Take();
        t.traceB.Take();
    };
    const Case kCases[] = {
        {"add through A reaches both",
         [](TwoIndexes& t) { t.a.AddItem(MakeItem(5)); },
         {"begin-insert 0 item 5", "end-insert 0 item 5"},
         {"begin-insert 0 item 5", "end-insert 0 item 5"},
         {5},
         {5}},
        {"detach through A removes from B at B's position",
         [&](TwoIndexes& t) {
             fill(t);
             // B becomes 3, 2, 1, so item 1 sits at 0 in A but at 2 in B; the swap's own lines are
             // then taken away.
             t.b.SwapItems(0, 2);
             t.traceB.Take();
             t.a.DetachItem(0);
         },
         {"begin-del 0 item 1", "end-del 0 item 1"},
         {"begin-del 2 item 1", "end-del 2 item 1"},
         {2, 3},
         {3, 2}},
        {"insert through A appends to B",
         [&](TwoIndexes& t) {
             fill(t);
             // A puts 9 at the front, while B, which keeps its own order, appends it at 3.
             t.a.InsertItem(0, MakeItem(9));
         },
         {"begin-insert 0 item 9", "end-insert 0 item 9"},
         {"begin-insert 3 item 9", "end-insert 3 item 9"},
         {9, 1, 2, 3},
         {1, 2, 3, 9}},
        {"replace through A",
         [&](TwoIndexes& t) {
             fill(t);
             // A reports one replace, but B sees a removal of 2 at 1 and then 8 appended at 2, its
             // new end.
             t.a.SetItem(1, MakeItem(8));
         },
         {"replace 1 item 2 by 8"},
         {"begin-del 1 item 2", "end-del 1 item 2", "begin-insert 2 item 8", "end-insert 2 item 8"},
         {1, 8, 3},
         {1, 3, 8}},
        {"flush through A empties B",
         [&](TwoIndexes& t) {
             fill(t);
             t.a.Flush();
         },
         {"begin-revert", "end-revert"},
         {"begin-revert", "end-revert"},
         {},
         {}},
        {"after a flush both see new items again",
         [&](TwoIndexes& t) {
             fill(t);
             // Flushing through B empties both indexes.
             t.b.Flush();
             t.traceA.Take();
             t.traceB.Take();
             t.a.AddItem(MakeItem(4));
         },
         {"begin-insert 0 item 4", "end-insert 0 item 4"},
         {"begin-insert 0 item 4", "end-insert 0 item 4"},
         {4},
         {4}},
        {"invalidating an item through the store reaches both",
         [&](TwoIndexes& t) {
             fill(t);
             t.b.SwapItems(0, 1);
             t.traceB.Take();
             // Store entry 0 holds item 1, which A keeps at 0 and B, after its swap, at 1; code 7
             // is passed through unchanged.
             t.store.InvalidateItem(0, 7);
         },
         {"invalid 0 item 1 code 7"},
         {"invalid 1 item 1 code 7"},
         {1, 2, 3},
         {2, 1, 3}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        TwoIndexes t;
        c.act(t);
        EXPECT_EQ(t.traceA.Take(), c.traceA);
        EXPECT_EQ(t.traceB.Take(), c.traceB);
        EXPECT_EQ(Values(t.a), c.valuesA);
        EXPECT_EQ(Values(t.b), c.valuesB);
        // Each index's handle map must still match its positions after the case.
        t.a.CheckHandleMapIntegrity();
        t.b.CheckHandleMapIntegrity();
    }
}

TEST_F(IndexTest, IndexBuiltLateIgnoresItemsItNeverHeld)
{
    ObjectStore store;
    OrderedIndex first(store);
    first.AddItem(MakeItem(1));
    first.AddItem(MakeItem(2));
    // Built after two adds, the late index starts empty: it takes only items added once it exists.
    OrderedIndex late(store);
    IndexTrace trace(late);
    EXPECT_EQ(late.GetCount(), 0u);
    // The late index never held handle 1: its removal must not touch it.
    first.DetachItem(1);
    // Invalidating store entry 0 (item 1) does not reach late either, so its trace stays empty.
    store.InvalidateItem(0, 3);
    EXPECT_TRUE(trace.Take().empty());
    // An add through late still reaches first, which now shows 1 and 3.
    late.AddItem(MakeItem(3));
    EXPECT_EQ(Values(late), (std::vector<int>{3}));
    EXPECT_EQ(Values(first), (std::vector<int>{1, 3}));
    late.CheckHandleMapIntegrity();
}

TEST_F(IndexTest, SwapThenAdd)
{
    ObjectStore store;
    OrderedIndex index(store);
    IndexTrace trace(index);
    for (int v : {1, 2, 3})
        index.AddItem(MakeItem(v));
    trace.Take();
    index.SwapItems(0, 2);
    // A swap is reported as two item invalidations, one per position, each with the code shown.
    EXPECT_EQ(trace.Take(), (Lines{"invalid 0 item 3 code 2147483648", "invalid 2 item 1 code 2147483648"}));
    index.AddItem(MakeItem(4));
    EXPECT_EQ(Values(index), (std::vector<int>{3, 2, 1, 4}));
    // Handle 2 belongs to item 3, the third item added, and moves with it to position 0; item 4 is
    // appended after the swapped items.
    EXPECT_EQ(index.GetHandle(0), ObjectHandle(2));
    index.CheckHandleMapIntegrity();
}

TEST_F(IndexTest, InsertAtTheEnds)
{
    struct Case {
        const char* name;
        unsigned int pos;
        std::vector<int> values;
    };
    // Position 2 equals the count and appends; the death test shows that a position past the count
    // stops the program.
    const Case kCases[] = {
        {"front", 0, {9, 1, 2}},
        {"middle", 1, {1, 9, 2}},
        {"back", 2, {1, 2, 9}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        ObjectStore store;
        OrderedIndex index(store);
        index.AddItem(MakeItem(1));
        index.AddItem(MakeItem(2));
        IndexTrace trace(index);
        index.InsertItem(c.pos, MakeItem(9));
        const std::string at = std::to_string(c.pos);
        EXPECT_EQ(trace.Take(), (Lines{"begin-insert " + at + " item 9", "end-insert " + at + " item 9"}));
        EXPECT_EQ(Values(index), c.values);
        index.CheckHandleMapIntegrity();
    }
}

TEST_F(IndexTest, Suspension)
{
    struct Case {
        const char* name;
        int suspends;
        int resumes;
        Lines trace;
        bool lastResume;
    };
    // Suspension holds back the three insert pairs; the last matching Resume sends one revert pair
    // instead, an extra Resume returns false, and an unbalanced count leaves nothing sent.
    const Case kCases[] = {
        {"one revert pair instead of the inserts", 1, 1, {"begin-revert", "end-revert"}, true},
        {"nested: the pair comes with the last resume", 2, 2, {"begin-revert", "end-revert"}, true},
        {"still suspended", 2, 1, {}, true},
        {"a resume too many is refused", 1, 2, {"begin-revert", "end-revert"}, false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        ObjectStore store;
        OrderedIndex index(store);
        IndexTrace trace(index);
        for (int i = 0; i < c.suspends; ++i)
            index.Suspend();
        for (int v : {1, 2, 3})
            index.AddItem(MakeItem(v));
        bool last = true;
        // last keeps only the answer of the final Resume.
        for (int i = 0; i < c.resumes; ++i)
            last = index.Resume();
        EXPECT_EQ(trace.Take(), c.trace);
        EXPECT_EQ(last, c.lastResume);
        // Suspension changes only what is reported, never the items: all three are there.
        EXPECT_EQ(index.GetCount(), 3u);
    }
}

TEST_F(IndexTest, UnpairedResumeLeavesNotificationsOn)
{
    ObjectStore store;
    OrderedIndex index(store);
    IndexTrace trace(index);
    // An unpaired Resume is refused and does not push the index into a suspended state, so the
    // next add is reported at once.
    EXPECT_FALSE(index.Resume());
    index.AddItem(MakeItem(1));
    EXPECT_EQ(trace.Take(), (Lines{"begin-insert 0 item 1", "end-insert 0 item 1"}));
}

TEST_F(IndexTest, ScopedSuspension)
{
    ObjectStore store;
    OrderedIndex index(store);
    IndexTrace trace(index);
    {
        // The guard suspends when constructed and resumes when the block ends, which sends the
        // revert pair then.
        Index::SuspendNotifies quiet(index);
        index.AddItem(MakeItem(1));
    }
    EXPECT_EQ(trace.Take(), (Lines{"begin-revert", "end-revert"}));
}

TEST_F(IndexTest, GrowAddsNullItemsAndNeverShrinks)
{
    ObjectStore store;
    OrderedIndex index(store);
    OrderedIndex other(store);
    IndexTrace trace(index);
    // Grow(5) fills an empty index with five null items, shown as -1, and reports this as one
    // revert pair; other, over the same store, sees them too.
    index.Grow(5);
    EXPECT_EQ(trace.Take(), (Lines{"begin-revert", "end-revert"}));
    EXPECT_EQ(Values(index), (std::vector<int>{-1, -1, -1, -1, -1}));
    EXPECT_EQ(other.GetCount(), 5u);
    // A size below the count leaves the index as it is and sends nothing.
    index.Grow(3);
    EXPECT_TRUE(trace.Take().empty());
    EXPECT_EQ(index.GetCount(), 5u);
    index.CheckHandleMapIntegrity();
}

TEST_F(IndexTest, InvalidateSendsOneRevertPair)
{
    ObjectStore store;
    OrderedIndex index(store);
    index.AddItem(MakeItem(1));
    IndexTrace trace(index);
    // Invalidate reports the whole index as one revert pair, while InvalidateItem names one
    // position, its item and the code.
    index.Invalidate();
    index.InvalidateItem(0, 4);
    EXPECT_EQ(trace.Take(), (Lines{"begin-revert", "end-revert", "invalid 0 item 1 code 4"}));
}

TEST_F(IndexTest, FindGivesTheFirstPositionOfThePointer)
{
    ObjectStore store;
    OrderedIndex index(store);
    COMPtr<IUnknown> a = MakeItem(1);
    COMPtr<IUnknown> b = MakeItem(2);
    index.AddItem(b);
    index.AddItem(a);
    index.AddItem(a);
    // a sits at 1 and 2; Find gives the first.
    EXPECT_EQ(index.Find(a), 1u);
    // Matching is by pointer: a new item with the same number is not found and gives
    // InvalidHandle.
    EXPECT_EQ(index.Find(MakeItem(1)), ObjectHandle::InvalidHandle);
}

// ---- reorder

struct ReorderFixture {
    // Leaves the index as 1, null, 2, null, 3, 3; items holds the three objects so orders can name
    // them by pointer.
    ReorderFixture()
    {
        for (int v : {1, 2, 3})
            items.push_back(MakeItem(v));
        index.AddItem(items[0]);
        index.AddItem(nullptr);
        index.AddItem(items[1]);
        index.AddItem(nullptr);
        index.AddItem(items[2]);
        index.AddItem(items[2]);
    }
    ObjectStore store;
    OrderedIndex index{store};
    std::vector<COMPtr<IUnknown>> items;
};

TEST_F(IndexTest, Reorder)
{
    // Orders name items by number: 0 is null, k the k-th item.
    struct Case {
        const char* name;
        std::vector<int> order;
        bool accepted;
    };
    // A new order must use exactly the current contents: six entries, two nulls, items 1 and 2
    // once and item 3 twice; any other count, or a stranger, is refused.
    const Case kCases[] = {
        {"a permutation", {3, 0, 3, 2, 0, 1}, true},
        {"the same order", {1, 0, 2, 0, 3, 3}, true},
        {"two nulls together", {0, 0, 1, 2, 3, 3}, true},
        {"an item listed once too often", {1, 1, 2, 0, 3, 3}, false},
        {"a null too many", {0, 0, 0, 2, 3, 3}, false},
        {"an item not in the index", {4, 0, 2, 0, 3, 3}, false},
        {"too few items", {1, 0, 2, 0, 3}, false},
        {"too many items", {1, 0, 2, 0, 3, 3, 0}, false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        ReorderFixture f;
        COMPtr<IUnknown> stranger = MakeItem(4);
        std::vector<IUnknown*> order;
        for (int k : c.order)
            order.push_back(k == 0 ? nullptr : k == 4 ? stranger.Get() : f.items[k - 1].Get());
        const std::vector<int> before = Values(f.index);
        IndexTrace trace(f.index);
        EXPECT_EQ(f.index.Reorder(static_cast<unsigned int>(order.size()), order.data()), c.accepted);
        std::vector<int> want;
        for (int k : c.order)
            want.push_back(k == 0 ? -1 : k);
        // A refused order must leave the index as it was and send nothing; an accepted one sends a
        // single revert pair.
        EXPECT_EQ(Values(f.index), c.accepted ? want : before);
        const Lines revertPair{"begin-revert", "end-revert"};
        EXPECT_EQ(trace.Take(), c.accepted ? revertPair : Lines());
        f.index.CheckHandleMapIntegrity();
        // The next add must find the handle map whole.
        f.index.AddItem(MakeItem(5));
        f.index.CheckHandleMapIntegrity();
    }
}

// ---- sorted index

struct SortedFixture {
    // Items go into master before the comparator is set, so SetCompare has to sort what sorted
    // already holds.
    explicit SortedFixture(std::vector<int> const& values)
    {
        for (int v : values)
            master.AddItem(MakeItem(v));
        compare = new containertest::ValueCompare();
        sorted.SetCompare(compare);
    }
    ObjectStore store;
    OrderedIndex master{store};
    SortedIndex sorted{store};
    // Held here so the comparator stays alive as long as the fixture.
    COMPtr<containertest::ValueCompare> compare;
};

TEST_F(IndexTest, SortedIndexPositions)
{
    struct Case {
        const char* name;
        std::vector<int> values;
        std::vector<int> sorted;
        int probe;
        unsigned int insertPos;
        unsigned int findPos;
        unsigned int found;
    };
    constexpr unsigned int kNone = ObjectHandle::InvalidHandle;
    // From the cases, FindInsertPos gives where the probe would go, 2 for 4 among 1, 3, 5. FindPos
    // gives the equal item's position, or else the last one below the probe, never less than 0: 1
    // for 4 and 0 for 0. Find gives a position only for an equal item. With several equal items
    // the position is one of them: 2 for a probe of 2 among 2, 2, 2.
    const Case kCases[] = {
        {"between two", {5, 1, 3}, {1, 3, 5}, 4, 2, 1, kNone},
        {"before all", {5, 1, 3}, {1, 3, 5}, 0, 0, 0, kNone},
        {"after all", {5, 1, 3}, {1, 3, 5}, 9, 3, 2, kNone},
        {"present", {5, 1, 3}, {1, 3, 5}, 3, 1, 1, 1},
        {"all equal", {2, 2, 2}, {2, 2, 2}, 2, 2, 2, 2},
        {"empty", {}, {}, 2, 0, 0, kNone},
        {"one item, probe before", {4}, {4}, 1, 0, 0, kNone},
        {"one item, probe equal", {4}, {4}, 4, 0, 0, 0},
        {"one item, probe after", {4}, {4}, 7, 1, 0, kNone},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        SortedFixture f(c.values);
        EXPECT_EQ(Values(f.sorted), c.sorted);
        COMPtr<IUnknown> probe = MakeItem(c.probe);
        EXPECT_EQ(f.sorted.FindInsertPos(probe), c.insertPos);
        EXPECT_EQ(f.sorted.FindPos(probe), c.findPos);
        EXPECT_EQ(f.sorted.Find(probe), c.found);
    }
}

TEST_F(IndexTest, SortedIndexFollowsItsStore)
{
    SortedFixture f({5, 1, 3});
    IndexTrace trace(f.sorted);
    // Added through master, 4 lands in sorted at 2, between 3 and 5, and is reported there.
    f.master.AddItem(MakeItem(4));
    EXPECT_EQ(Values(f.sorted), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(trace.Take(), (Lines{"begin-insert 2 item 4", "end-insert 2 item 4"}));
    // Master's position 0 holds 5, so 5 leaves sorted too.
    f.master.DetachItem(0);
    EXPECT_EQ(Values(f.sorted), (std::vector<int>{1, 3, 4}));
    // Added through sorted, 2 takes its sorted place there but is appended at master's end.
    f.sorted.AddItem(MakeItem(2));
    EXPECT_EQ(Values(f.sorted), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Values(f.master), (std::vector<int>{1, 3, 4, 2}));
    // Flushing master empties sorted as well.
    f.master.Flush();
    EXPECT_EQ(f.sorted.GetCount(), 0u);
    f.sorted.CheckHandleMapIntegrity();
}

TEST_F(IndexTest, SortedIndexWithoutComparatorKeepsStoreOrder)
{
    ObjectStore store;
    OrderedIndex master(store);
    for (int v : {5, 1, 3})
        master.AddItem(MakeItem(v));
    master.SwapItems(0, 2);
    SortedIndex sorted(store);
    // Without a comparator the sorted index shows the order in which items entered the store, 5,
    // 1, 3, not master's swapped 3, 1, 5, and new items go at the end.
    EXPECT_EQ(Values(sorted), (std::vector<int>{5, 1, 3}));
    master.AddItem(MakeItem(0));
    EXPECT_EQ(Values(sorted), (std::vector<int>{5, 1, 3, 0}));
}

TEST_F(IndexTest, SettingAComparatorSendsOneRevertPair)
{
    ObjectStore store;
    OrderedIndex master(store);
    for (int v : {2, 1})
        master.AddItem(MakeItem(v));
    SortedIndex sorted(store);
    IndexTrace trace(sorted);
    COMPtr<containertest::ValueCompare> compare(new containertest::ValueCompare());
    // Setting a comparator re-sorts the held 2, 1 and reports this as a single revert pair.
    sorted.SetCompare(compare);
    EXPECT_EQ(trace.Take(), (Lines{"begin-revert", "end-revert"}));
    EXPECT_EQ(Values(sorted), (std::vector<int>{1, 2}));
}

// A long random run against a plain model: every edit keeps positions and
// handle map in step, and the store holds what the index shows.
TEST_F(IndexTest, RandomEditsKeepTheHandleMapWhole)
{
    // A fixed seed makes the 2000 steps the same on every run, so a failure can be replayed.
    std::mt19937 random(31);
    ObjectStore store;
    OrderedIndex index(store);
    SortedIndex byValue(store);
    COMPtr<containertest::ValueCompare> compare(new containertest::ValueCompare());
    byValue.SetCompare(compare);
    std::vector<int> model;
    for (int step = 0; step < 2000; ++step) {
        const unsigned int n = static_cast<unsigned int>(model.size());
        const int value = static_cast<int>(random() % 50);
        // Each step makes one of five edits and mirrors it on model: add, insert, detach, set or
        // swap.
        switch (random() % 5) {
        case 0:
            index.AddItem(MakeItem(value));
            model.push_back(value);
            break;
        case 1: {
            // n + 1 lets the insert position equal the count, which appends.
            const unsigned int pos = random() % (n + 1);
            index.InsertItem(pos, MakeItem(value));
            model.insert(model.begin() + pos, value);
            break;
        }
        case 2:
            // Detach, set and swap need an item, so they are skipped on an empty model.
            if (n != 0) {
                const unsigned int pos = random() % n;
                index.DetachItem(pos);
                model.erase(model.begin() + pos);
            }
            break;
        case 3:
            if (n != 0) {
                const unsigned int pos = random() % n;
                index.SetItem(pos, MakeItem(value));
                model[pos] = value;
            }
            break;
        default:
            if (n != 0) {
                const unsigned int i = random() % n;
                // i may equal j, which swaps an item with itself.
                const unsigned int j = random() % n;
                index.SwapItems(i, j);
                std::swap(model[i], model[j]);
            }
        }
        // ASSERT stops at the first step whose values differ from model.
        ASSERT_EQ(Values(index), model);
        index.CheckHandleMapIntegrity();
        byValue.CheckHandleMapIntegrity();
    }
    std::vector<int> sortedModel = model;
    std::sort(sortedModel.begin(), sortedModel.end());
    // The sorted index, changed only through the store, must end up as the model in ascending
    // order.
    EXPECT_EQ(Values(byValue), sortedModel);
    // Detached and replaced items leave the store, so it holds just as many handles as the model
    // has items.
    EXPECT_EQ(store.GetObjectHandles().size(), model.size());
}

// Each call breaks a precondition and must abort with the assertion text given, written as a
// regular expression with its parentheses escaped.
TEST(IndexDeathTest, BrokenInvariantsStopTheProgram)
{
    ObjectStore store;
    OrderedIndex index(store);
    index.AddItem(nullptr);
    // With one item, position 1 is past the end for DetachItem, and 2 is past the append position
    // for InsertItem.
    EXPECT_DEATH(index.DetachItem(1), "i < mCount");
    EXPECT_DEATH(index.InsertItem(2, nullptr), "i < mCount");
    EXPECT_DEATH(store.GetObject(4), "i < GetCount\\(\\)");
    // The store's own address was never added, so no handle exists for it.
    EXPECT_DEATH(store.GetObjectHandle(reinterpret_cast<IUnknown*>(&store)),
                 "index != \\(2147483647 \\*2U \\+1U\\)");
}

} // namespace
