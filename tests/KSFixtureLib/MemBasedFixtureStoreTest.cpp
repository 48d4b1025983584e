/*
 * Exercises MemBasedFixtureStore, which holds fixture classes in the order they are added and
 * gives each one a FixtureId equal to its position. The tests check the lookups by id, class id
 * and name, and the reference each position holds. They also check the manufacturer index, which
 * lists each maker once in first-seen order. Each maker's per-mode index answers only after
 * GetManufacturerIndex has been called. The maker listing must always match that of a fresh store
 * built from the same classes, whatever change came before.
 */
#include "KSFixtureLib/MemBasedFixtureStore.h"

#include "KSFixtureLib/ClassFacts.h"
#include "StoreTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace store_test;

// Checks that each entry's id equals its position, so maker ids run 0, 1, 2… with no gaps, and
// returns the names in index order.
std::vector<std::string> ManufacturerNames(std::vector<lxe::ManufacturerIndexEntry> const& entries)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].mId, lxe::ManufacturerId(i));
        names.push_back(entries[i].mName.utf8StdString());
    }
    return names;
}

TEST(MemBasedFixtureStoreTest, ManufacturersInFirstSeenOrder)
{
    lxe::MemBasedFixtureStore store;
    // "b" and "B" are compared case-sensitively, so four classes give three makers: B, A, b.
    const auto b1 = MakeClass("B1", "B", {1});
    const auto a = MakeClass("A1", "A", {1});
    const auto b2 = MakeClass("B2", "B", {1, 2});
    const auto lower = MakeClass("b", "b", {1});
    for (auto const& fixtureClass : {b1, a, b2, lower})
        store.Add(fixtureClass.Get());

    EXPECT_EQ(ManufacturerNames(store.GetManufacturerIndex()), (std::vector<std::string>{"B", "A", "b"}));
    const auto entries = store.GetIndex(lxe::ManufacturerId(0));
    // Maker 0 ("B") gets one entry per mode, each carrying its class's position: B1 at position 0
    // has one mode, and B2 at position 2 has two, giving 0, 2, 2.
    EXPECT_EQ(Ids(entries), (std::vector<std::uint64_t>{0, 2, 2}));
    EXPECT_EQ(Names(store.GetIndex(lxe::ManufacturerId(1))), (std::vector<std::string>{"A1 (Chn = 1)"}));
    // An id past the three makers and ManufacturerId::None() both answer with an empty list rather
    // than failing.
    EXPECT_TRUE(store.GetIndex(lxe::ManufacturerId(3)).empty());
    EXPECT_TRUE(store.GetIndex(lxe::ManufacturerId::None()).empty());
}

TEST(MemBasedFixtureStoreTest, ManufacturerIdsWaitForTheirIndex)
{
    lxe::MemBasedFixtureStore store;
    const auto a = MakeClass("A1", "A", {1});
    store.Add(a.Get());
    // The per-maker index is still empty here because no listing has been built yet.
    EXPECT_TRUE(store.GetIndex(lxe::ManufacturerId(0)).empty());
    // Called only for its side effect of building the index; its return value is discarded.
    store.GetManufacturerIndex();
    EXPECT_EQ(store.GetIndex(lxe::ManufacturerId(0)).size(), 1u);
}

// The names are kept as classes are appended, and walked anew after any
// other change: every listing after a change is that of a store holding the
// same classes from the start.
TEST(MemBasedFixtureStoreTest, ManufacturersAfterEachChangeAreThoseOfAFreshStore)
{
    using Classes = std::vector<COMPtr<lxe::FixtureClass>>;
    // Each held class has its own maker, so the listing before any change is B, A, C.
    const Classes held = {MakeClass("B1", "B", {1}), MakeClass("A1", "A", {1}), MakeClass("C1", "C", {2})};
    struct Case {
        const char* name;
        std::function<void(lxe::MemBasedFixtureStore&)> change;
        std::vector<std::string> listed;
    };
    // Each case makes one kind of change: one of two appends, an edit through the array handed
    // out, a save, or a read. Its expected listing is given in first-seen order.
    const Case cases[] = {
        {"an append of a new maker",
         [](lxe::MemBasedFixtureStore& store) { store.Add(MakeClass("D1", "D", {1}).Get()); },
         {"B", "A", "C", "D"}},
        {"an append of a known maker",
         [](lxe::MemBasedFixtureStore& store) { store.Add(MakeClass("A2", "A", {1}).Get()); },
         {"B", "A", "C"}},
        {"the classes handed out, emptied and refilled without the first",
         [&held](lxe::MemBasedFixtureStore& store) {
             // The array returned by reference is the store's own, so editing it changes the
             // classes without going through Add; the listing must still follow.
             utl::InterfaceArray<IFixtureClass>& classes = store.GetClasses();
             classes.DeleteRange(0, classes.Count());
             classes.SetCount(0);
             classes.Add(held[1].Get());
             classes.Add(held[2].Get());
         },
         {"A", "C"}},
        {"a save of all but a maker's only class",
         [&held](lxe::MemBasedFixtureStore& store) {
             // The list names held classes 1 and 2 only, so after the write the store holds A1 and
             // C1 and maker B is gone.
             lxe::WorkspaceSaveList fixtures;
             for (std::size_t at : {1, 2})
                 fixtures.push_back({COMPtr<IFixtureClass>(held[at].Get()), nullptr});
             // No path: nothing is written, the store takes the classes all the same.
             store.StartWrite(CAF::String(), std::move(fixtures));
             // StartWrite, WaitForWrite and FinishWrite are called in this order, completing the
             // write before the listing is read.
             store.WaitForWrite();
             store.FinishWrite();
         },
         {"A", "C"}},
        {"emptied for a read and read anew",
         [](lxe::MemBasedFixtureStore& store) {
             store.ClearForRead(QStringLiteral("/nowhere/Workspace.db"));
             const COMPtr<lxe::FixtureClass> read = MakeClass("E1", "E", {1});
             // ClearForRead empties the store; AddRead adds E1 with an empty StoredRecord and
             // index records computed from the class itself.
             store.AddRead(read.Get(), lxe::StoredRecord(), lxe::gIndexRecordsOf(read.Get()));
         },
         {"E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lxe::MemBasedFixtureStore store;
        for (auto const& fixtureClass : held)
            store.Add(fixtureClass.Get());
        // Building the listing before the change means the store has names to keep or rebuild when
        // the change comes.
        ASSERT_EQ(ManufacturerNames(store.GetManufacturerIndex()), (std::vector<std::string>{"B", "A", "C"}));
        c.change(store);
        // The reference store is filled with whatever classes the changed store now holds, in its
        // order.
        lxe::MemBasedFixtureStore fresh;
        for (IFixtureClass* fixtureClass : store.Classes())
            fresh.Add(fixtureClass);
        EXPECT_EQ(ManufacturerNames(store.GetManufacturerIndex()),
                  ManufacturerNames(fresh.GetManufacturerIndex()));
        EXPECT_EQ(ManufacturerNames(store.GetManufacturerIndex()), c.listed);
    }
}

TEST(MemBasedFixtureStoreTest, IndexOfEveryModeByPosition)
{
    lxe::MemBasedFixtureStore store;
    std::vector<COMPtr<lxe::FixtureClass>> classes;
    for (int i = 0; i < 4; ++i)
        classes.push_back(MakeClass("One", "A", {1}));
    classes.push_back(MakeClass("Three", "A", {1, 2, 3}));
    classes.push_back(MakeClass("None", "A", {}));
    for (auto const& fixtureClass : classes)
        store.Add(fixtureClass.Get());
    // Four one-mode classes take 0–3, "Three" at position 4 appears once per mode, and "None" with
    // no modes adds nothing: 0, 1, 2, 3, 4, 4, 4.
    EXPECT_EQ(Ids(store.GetIndex()), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 4, 4}));
}

TEST(MemBasedFixtureStoreTest, Lookups)
{
    lxe::MemBasedFixtureStore store;
    const sys::ClassId shared(sys::ClassId::Generate);
    const auto first = MakeClass("Spot", "A", {1}, shared);
    const auto second = MakeClass("Wash", "A", {1}, shared);
    const auto third = MakeClass("Spot", "B", {1});
    for (auto const& fixtureClass : {first, second, third})
        store.Add(fixtureClass.Get());

    EXPECT_EQ(store.GetClass(lxe::FixtureId(1)).Get(), second.Get());
    // Only positions 0–2 exist, so 3 and 1<<32 are both out of range.
    EXPECT_FALSE(store.GetClass(lxe::FixtureId(3)).IsValid());
    EXPECT_FALSE(store.GetClass(lxe::FixtureId(1ull << 32)).IsValid());
    // Two classes share a class id; the lookup returns the earlier one added.
    EXPECT_EQ(store.GetClass(shared).Get(), first.Get());
    EXPECT_FALSE(store.GetClass(sys::ClassId(sys::ClassId::Generate)).IsValid());
    // The lookup by name is case-sensitive and returns the first match, "Spot" by maker A rather
    // than maker B.
    EXPECT_EQ(store.GetClass(CAF::String("Spot")).Get(), first.Get());
    EXPECT_FALSE(store.GetClass(CAF::String("spot")).IsValid());
    EXPECT_EQ(store.GetFixturesClassIds(),
              (std::vector<sys::ClassId>{shared, shared, lxe::ClassIdOf(third.Get())}));

    // AddRef returns the new count, so subtracting one and releasing reads the current count
    // without changing it.
    const ULONG before = first->AddRef() - 1;
    first->Release();
    const COMPtr<IFixtureClass> handed = store.GetClass(lxe::FixtureId(0));
    // Holding the returned COMPtr raises the count by exactly one.
    EXPECT_EQ(first->AddRef() - 1, before + 1);
    first->Release();
}

TEST(MemBasedFixtureStoreTest, AddHoldsAReferencePerPosition)
{
    lxe::MemBasedFixtureStore store;
    const auto fixtureClass = MakeClass("Spot", "A", {1});
    store.Add(fixtureClass.Get());
    store.Add(fixtureClass.Get());
    store.Add(nullptr);
    EXPECT_EQ(store.GetClasses().GetCount(), 2u);
    // The test's holder plus two store positions make 3, and this AddRef returns 4; the null Add
    // took no position.
    EXPECT_EQ(fixtureClass->AddRef(), 4u);
    fixtureClass->Release();
}

} // namespace
