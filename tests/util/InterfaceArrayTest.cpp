/*
 * Tests reference counting in InterfaceArray, SortedInterfaceArray and the COM-style enumerators,
 * using FakeUnknown objects whose AddRef and Release only count. Each test builds arrays over
 * fakes held in a std::vector and runs operations on them. It then reads each fake's counts,
 * usually after the array has left scope, so a missing or extra Release shows up as a nonzero
 * count. The vectors are not grown after pointers into them are taken, because the arrays hold
 * those raw pointers.
 */
#include "util/COMArray.h"
#include "util/InterfaceContainerWithIEnum.h"
#include "util/OldIEnumInterface.h"

#include "FakeUnknown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using utl_test::FakeUnknown;
using utl_test::IFake;
using utl_test::KeyOf;

using FakeArray = utl::InterfaceArray<IFake>;

// Returns the current reference count of each fake in vector order, for comparison with an
// expected vector.
std::vector<int> RefsOf(const std::vector<FakeUnknown>& fakes)
{
    std::vector<int> refs;
    for (const FakeUnknown& f : fakes)
        refs.push_back(f.Refs());
    return refs;
}

TEST(InterfaceArrayTest, AddTakesOneReferenceAndDestructionReleasesLastToFirst)
{
    std::vector<const FakeUnknown*> log;
    std::vector<FakeUnknown> fakes;
    for (int i = 0; i < 3; ++i)
        fakes.emplace_back(i, &log);
    {
        FakeArray a;
        for (FakeUnknown& f : fakes)
            a.Add(&f);
        // A null element is stored and counted but never referenced, so each of the three fakes
        // ends at exactly one reference.
        a.Add(static_cast<IFake*>(nullptr));
        EXPECT_EQ(a.GetCount(), 4u);
        EXPECT_EQ(a[3], nullptr);
        EXPECT_EQ(a[1], &fakes[1]);
        EXPECT_EQ(RefsOf(fakes), (std::vector<int>{1, 1, 1}));
    }
    EXPECT_EQ(RefsOf(fakes), (std::vector<int>{0, 0, 0}));
    // The log shows destruction walks from the last element to the first; the null slot at index 3
    // adds no entry.
    EXPECT_EQ(log, (std::vector<const FakeUnknown*>{&fakes[2], &fakes[1], &fakes[0]}));
}

TEST(InterfaceArrayTest, RemovalsReleaseExactlyTheRemovedElements)
{
    using Remove = void (*)(FakeArray&, std::vector<FakeUnknown>&);
    struct Case {
        const char* name;
        Remove remove;
        std::vector<int> wantRefs;
        unsigned wantCount;
    };
    // Range arguments are a start and an end that is left out: DetachRange(1, 3, ...) affects
    // positions 1 and 2 only. Each case starts from four fakes, each referenced once by the array.
    const Case kCases[] = {
        {"Detach by position",
         [](FakeArray& a, std::vector<FakeUnknown>&) { a.Detach(1u); },
         {1, 0, 1, 1},
         3},
        {"Detach by pointer",
         [](FakeArray& a, std::vector<FakeUnknown>& f) { a.Detach(&f[2]); },
         {1, 1, 0, 1},
         3},
        {"DetachRange releasing",
         [](FakeArray& a, std::vector<FakeUnknown>&) { a.DetachRange(1, 3, true); },
         {1, 0, 0, 1},
         2},
        {"DetachRange keeping hands the references out",
         [](FakeArray& a, std::vector<FakeUnknown>& f) {
             // With false, the two elements leave the array unreleased, so the caller now holds
             // one reference to each and must release them to bring the totals back to balance.
             a.DetachRange(1, 3, false);
             EXPECT_EQ(f[1].Refs(), 1);
             f[1].Release();
             f[2].Release();
         },
         {1, 0, 0, 1},
         2},
        {"DeleteRange then count 0",
         [](FakeArray& a, std::vector<FakeUnknown>&) {
             // DeleteRange releases and nulls every slot but keeps the count, so SetCount(0) is
             // still needed to empty the array.
             a.DeleteRange(0, a.GetCount());
             a.SetCount(0);
         },
         {0, 0, 0, 0},
         0},
        {"SetCount shrinking",
         [](FakeArray& a, std::vector<FakeUnknown>&) { a.SetCount(1); },
         {1, 0, 0, 0},
         1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<FakeUnknown> fakes(4);
        {
            FakeArray a;
            for (FakeUnknown& f : fakes)
                a.Add(&f);
            c.remove(a, fakes);
            EXPECT_EQ(RefsOf(fakes), c.wantRefs);
            EXPECT_EQ(a.GetCount(), c.wantCount);
        }
        EXPECT_EQ(RefsOf(fakes), (std::vector<int>{0, 0, 0, 0}));
        for (const FakeUnknown& f : fakes)
            EXPECT_EQ(f.AddRefs(), f.Releases());
    }
}

TEST(InterfaceArrayTest, DeleteRangeNullsTheSlots)
{
    std::vector<FakeUnknown> fakes(3);
    FakeArray a;
    for (FakeUnknown& f : fakes)
        a.Add(&f);
    // Positions 1 and 2 are released and set to null while the count stays 3; the destructor later
    // releases only fakes[0].
    a.DeleteRange(1, 3);
    EXPECT_EQ(a.GetCount(), 3u);
    EXPECT_EQ(a[0], &fakes[0]);
    EXPECT_EQ(a[1], nullptr);
    EXPECT_EQ(a[2], nullptr);
}

TEST(InterfaceArrayTest, AddArrayAndListTakeOneReferenceEach)
{
    std::vector<FakeUnknown> fakes(3);
    FakeArray source;
    source.Add(&fakes[0]);
    source.Add(static_cast<IFake*>(nullptr));
    {
        FakeArray a;
        // Adding a whole array references each non-null element once more, so fakes[0] is now held
        // by both source and a.
        a.Add(source);
        EXPECT_EQ(a.GetCount(), 2u);
        EXPECT_EQ(fakes[0].Refs(), 2);

        // Both the IUnknown list and the IFake list count their null entries without referencing
        // them. fakes[2] appears twice, so it reaches two references: 2 + 3 + 1 gives the count of
        // 6.
        IUnknown* list[] = {&fakes[1], nullptr, &fakes[2]};
        a.Add(3, list);
        IFake* typed[] = {&fakes[2]};
        a.Add(1, typed);
        EXPECT_EQ(a.GetCount(), 6u);
        EXPECT_EQ(RefsOf(fakes), (std::vector<int>{2, 1, 2}));
        EXPECT_EQ(a[5], &fakes[2]);
    }
    // Once a is gone, only source's reference to fakes[0] remains.
    EXPECT_EQ(RefsOf(fakes), (std::vector<int>{1, 0, 0}));
}

TEST(InterfaceArrayTest, ListAddGrowsWhenTheCountReachesTheCapacity)
{
    struct Case {
        const char* name;
        unsigned count, n, wantCapacity;
    };
    // Capacity starts at 8 with a step of 8. For "fits", 2 + 3 = 5 stays below 8. For "reaches", 5
    // + 3 = 8 grows to n + 8 + 8 = 19, and for "exceeds", 7 + 4 = 11 grows to 20.
    const Case kCases[] = {
        {"fits", 2, 3, 8},
        {"reaches: n + capacity + step", 5, 3, 8 + 3 + 8},
        {"exceeds", 7, 4, 8 + 4 + 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeUnknown fake;
        // The expected capacities show that the first argument is the starting capacity 8 and the
        // third is the growth step 8.
        utl::IUnknownArray a(8, 0, 8, true, true);
        std::vector<IUnknown*> list(c.count, &fake);
        a.Add(c.count, list.data());
        list.assign(c.n, &fake);
        a.Add(c.n, list.data());
        EXPECT_EQ(a.Capacity(), c.wantCapacity);
        EXPECT_EQ(fake.Refs(), static_cast<int>(c.count + c.n));
    }
}

TEST(InterfaceArrayTest, CopyTakesOneReferencePerElement)
{
    std::vector<FakeUnknown> fakes(2);
    FakeArray a(16, 0, 4, true, true);
    a.Add(&fakes[0]);
    a.Add(static_cast<IFake*>(nullptr));
    a.Add(&fakes[1]);
    {
        // The copy has the source's capacity of 16, reports a delta of 8, and owns its elements;
        // each non-null element gains one reference.
        FakeArray copy(a);
        EXPECT_EQ(copy.GetCount(), 3u);
        EXPECT_EQ(copy.Capacity(), 16u);
        EXPECT_EQ(copy.Delta(), 8u);
        EXPECT_TRUE(copy.Owns());
        EXPECT_EQ(copy[2], &fakes[1]);
        EXPECT_EQ(RefsOf(fakes), (std::vector<int>{2, 2}));
    }
    EXPECT_EQ(RefsOf(fakes), (std::vector<int>{1, 1}));
}

TEST(InterfaceArrayTest, MovingARangeKeepsCountsAndCopyingAddsOne)
{
    struct Case {
        const char* name;
        bool move;
        std::vector<int> wantRefs;
        bool wantSourceNull;
    };
    // Insert places source positions 0 to 2 at the front of target. Moving hands over the
    // references and nulls the source slots, while copying adds one reference per non-null
    // element.
    const Case kCases[] = {
        {"move", true, {1, 1, 1}, true},
        {"copy", false, {2, 1, 2}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<FakeUnknown> fakes(3);
        {
            FakeArray source;
            source.Add(&fakes[0]);
            source.Add(static_cast<IFake*>(nullptr));
            source.Add(&fakes[2]);
            FakeArray target;
            target.Add(&fakes[1]);
            ASSERT_TRUE(target.Insert(0, source, 0, 3, c.move));
            EXPECT_EQ(target.GetCount(), 4u);
            EXPECT_EQ(target[0], &fakes[0]);
            EXPECT_EQ(target[3], &fakes[1]);
            // In both cases the source's count stays 3; only the contents of its slots differ
            // between move and copy.
            EXPECT_EQ(RefsOf(fakes), c.wantRefs);
            EXPECT_EQ(source.GetCount(), 3u);
            EXPECT_EQ(source[0] == nullptr, c.wantSourceNull);
        }
        // When both arrays are gone, the references source still held in the copy case are
        // released too.
        EXPECT_EQ(RefsOf(fakes), (std::vector<int>{0, 0, 0}));
    }
}

TEST(InterfaceArrayTest, IteratesInOrder)
{
    std::vector<FakeUnknown> fakes;
    for (std::uint32_t key : {5u, 6u, 7u})
        fakes.emplace_back(key);
    FakeArray a;
    for (FakeUnknown& f : fakes)
        a.Add(&f);
    std::vector<std::uint32_t> keys;
    for (IFake* p : a)
        keys.push_back(p->GetKey());
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{5, 6, 7}));

    int steps = 0;
    // The iterator tests false once it passes the last element, so it can drive a plain loop.
    for (utl::InterfaceArrayIterator<IFake> it = a.begin(); it; ++it)
        ++steps;
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(a.Find(&fakes[1]), 1u);
    FakeUnknown absent;
    // Find gives 0xFFFFFFFF for an element that is not there, and Detach by pointer then returns
    // false without touching any count.
    EXPECT_EQ(a.Find(&absent), 0xFFFFFFFFu);
    EXPECT_FALSE(a.Detach(static_cast<IFake*>(&absent)));
}

std::vector<std::uint32_t> KeysOf(const FakeArray& a)
{
    std::vector<std::uint32_t> keys;
    for (IFake* p : a)
        keys.push_back(p->GetKey());
    return keys;
}

TEST(SortedInterfaceArrayTest, InsertsAtTheBinarySearchPosition)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> keys;
        std::uint32_t newKey;
        unsigned wantIndex;
    };
    // In the "unsigned comparison" case, 0x80000000 must land after 0x7FFFFFFF; a signed
    // comparison would treat it as negative and place it first.
    const Case kCases[] = {
        {"into an empty array", {}, 7, 0},
        {"4 into 1 3 5", {1, 3, 5}, 4, 2},
        {"0 into 1 3 5", {1, 3, 5}, 0, 0},
        {"6 into 1 3 5", {1, 3, 5}, 6, 3},
        {"3 into 1 3 5 lands before the 3", {1, 3, 5}, 3, 1},
        {"below a single key", {5}, 3, 0},
        {"above a single key", {5}, 7, 1},
        {"equal to a single key", {5}, 5, 0},
        {"equal keys: before the last of them", {1, 2, 2, 2, 5}, 2, 3},
        {"unsigned comparison", {1, 0x7FFFFFFF}, 0x80000000u, 2},
        {"two keys, between", {10, 20}, 15, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<FakeUnknown> fakes;
        fakes.reserve(c.keys.size() + 1);
        for (std::uint32_t key : c.keys)
            fakes.emplace_back(key);
        fakes.emplace_back(c.newKey);
        utl::SortedInterfaceArray<IFake, KeyOf> a;
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            a.utl::VoidPtrArray::Add(static_cast<IUnknown*>(&fakes[i])); // the given order, unreferenced
        // The typed Add takes one reference and places the fake by binary search on GetKey; for
        // example, 2 into 1 2 2 2 5 lands at index 3.
        a.Add(&fakes.back());
        EXPECT_EQ(a.Find(&fakes.back()), c.wantIndex);
        EXPECT_EQ(fakes.back().Refs(), 1);
        a.Detach(c.wantIndex);
        // Passing false drops the unreferenced base-added pointers without Release, which keeps
        // their counts at zero.
        a.DetachRange(0, a.Count(), false); // the others were never referenced
        EXPECT_EQ(fakes.back().Refs(), 0);
    }
}

TEST(SortedInterfaceArrayTest, KeepsAscendingOrder)
{
    const std::uint32_t keys[] = {9, 3, 7, 3, 0, 12, 5, 9, 1};
    std::vector<FakeUnknown> fakes;
    fakes.reserve(std::size(keys));
    for (std::uint32_t key : keys)
        fakes.emplace_back(key);
    // A starting capacity of 4 with nine adds forces growth during insertion, while the duplicate
    // keys 3 and 9 must still come out in ascending order.
    utl::SortedInterfaceArray<IFake, KeyOf> a(4, 0, 4, true, true);
    for (FakeUnknown& f : fakes)
        a.Add(&f);
    std::vector<std::uint32_t> want(std::begin(keys), std::end(keys));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(KeysOf(a), want);
}

// The enumerator over a container of four fakes, each Next handing out references.
TEST(InterfaceEnumTest, NextSkipResetOverTheContainer)
{
    std::vector<FakeUnknown> fakes(4);
    // The container is created with new because the final Release of its enumerator deletes it;
    // its default capacity and step are both 32.
    auto* container = new utl::InterfaceContainerWithIEnum<IFake>();
    EXPECT_EQ(container->Capacity(), 32u);
    EXPECT_EQ(container->Delta(), 32u);
    for (FakeUnknown& f : fakes)
        container->Add(&f);
    utl::IEnumInterface<IFake>* e = container->GetEnum();

    std::array<IFake*, 4> out{};
    ULONG fetched = 99;
    // Next copies elements out and references each one it hands out, so fakes 0 and 1 reach two
    // references; fetched reports how many were written.
    EXPECT_EQ(e->Next(2, out.data(), &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(out[0], &fakes[0]);
    EXPECT_EQ(out[1], &fakes[1]);
    EXPECT_EQ(RefsOf(fakes), (std::vector<int>{2, 2, 1, 1}));

    EXPECT_EQ(e->Skip(1), S_OK);
    // After Skip(1), only fakes[3] is left, so asking for 3 gives S_FALSE with fetched 1; a Skip
    // past the end also gives S_FALSE.
    EXPECT_EQ(e->Next(3, out.data(), &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(out[0], &fakes[3]);
    EXPECT_EQ(e->Skip(1), S_FALSE);

    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(5), S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    // A null fetched pointer is accepted when asking for one element.
    EXPECT_EQ(e->Next(1, out.data(), nullptr), S_OK);
    EXPECT_EQ(out[0], &fakes[0]);

    void* qi = &fetched;
    // QueryInterface refuses even IID_IUnknown and nulls its output; Clone returns E_NOTIMPL and
    // also nulls its output.
    EXPECT_EQ(e->QueryInterface(IID_IUnknown, &qi), E_NOINTERFACE);
    EXPECT_EQ(qi, nullptr);
    utl::IEnumInterface<IFake>* clone = e;
    EXPECT_EQ(e->Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(clone, nullptr);

    EXPECT_EQ(e->AddRef(), 2u);
    EXPECT_EQ(e->Release(), 1u);
    EXPECT_EQ(e->Release(), 0u); // deletes the container, releasing its elements
    // References handed out by Next stay with the caller: fakes[0] was fetched twice, fakes[1] and
    // fakes[3] once each, and fakes[2] was only skipped.
    EXPECT_EQ(RefsOf(fakes), (std::vector<int>{2, 1, 0, 1}));
}

TEST(InterfaceEnumTest, StandaloneEnumeratorOverAnArray)
{
    std::vector<FakeUnknown> fakes(2);
    FakeArray a;
    for (FakeUnknown& f : fakes)
        a.Add(&f);
    // The enumerator walks a's raw element range from the begin pointer to the end pointer and
    // starts with no references of its own, so the test adds one.
    auto* e = new utl::OldIEnumInterface<IFake>(a.Data(), a.Data() + a.Count());
    e->AddRef();
    std::array<IFake*, 2> out{};
    ULONG fetched = 0;
    EXPECT_EQ(e->Next(2, out.data(), &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(e->Next(1, out.data(), &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // Each fake now holds a's reference plus the one handed out by Next, and the test releases the
    // handed-out ones itself before a is destroyed.
    EXPECT_EQ(e->Release(), 0u);
    EXPECT_EQ(RefsOf(fakes), (std::vector<int>{2, 2}));
    fakes[0].Release();
    fakes[1].Release();
}

} // namespace
