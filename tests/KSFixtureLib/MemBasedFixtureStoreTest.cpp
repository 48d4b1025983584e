#include "KSFixtureLib/MemBasedFixtureStore.h"

#include "KSFixtureLib/ClassFacts.h"
#include "StoreTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace store_test;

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
    const auto b1 = MakeClass("B1", "B", {1});
    const auto a = MakeClass("A1", "A", {1});
    const auto b2 = MakeClass("B2", "B", {1, 2});
    const auto lower = MakeClass("b", "b", {1});
    for (auto const& fixtureClass : {b1, a, b2, lower})
        store.Add(fixtureClass.Get());

    EXPECT_EQ(ManufacturerNames(store.GetManufacturerIndex()), (std::vector<std::string>{"B", "A", "b"}));
    const auto entries = store.GetIndex(lxe::ManufacturerId(0));
    EXPECT_EQ(Ids(entries), (std::vector<std::uint64_t>{0, 2, 2}));
    EXPECT_EQ(Names(store.GetIndex(lxe::ManufacturerId(1))), (std::vector<std::string>{"A1 (Chn = 1)"}));
    EXPECT_TRUE(store.GetIndex(lxe::ManufacturerId(3)).empty());
    EXPECT_TRUE(store.GetIndex(lxe::ManufacturerId::None()).empty());
}

TEST(MemBasedFixtureStoreTest, ManufacturerIdsWaitForTheirIndex)
{
    lxe::MemBasedFixtureStore store;
    const auto a = MakeClass("A1", "A", {1});
    store.Add(a.Get());
    EXPECT_TRUE(store.GetIndex(lxe::ManufacturerId(0)).empty());
    store.GetManufacturerIndex();
    EXPECT_EQ(store.GetIndex(lxe::ManufacturerId(0)).size(), 1u);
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
    EXPECT_FALSE(store.GetClass(lxe::FixtureId(3)).IsValid());
    EXPECT_FALSE(store.GetClass(lxe::FixtureId(1ull << 32)).IsValid());
    EXPECT_EQ(store.GetClass(shared).Get(), first.Get());
    EXPECT_FALSE(store.GetClass(sys::ClassId(sys::ClassId::Generate)).IsValid());
    EXPECT_EQ(store.GetClass(CAF::String("Spot")).Get(), first.Get());
    EXPECT_FALSE(store.GetClass(CAF::String("spot")).IsValid());
    EXPECT_EQ(store.GetFixturesClassIds(),
              (std::vector<sys::ClassId>{shared, shared, lxe::ClassIdOf(third.Get())}));

    const ULONG before = first->AddRef() - 1;
    first->Release();
    const COMPtr<IFixtureClass> handed = store.GetClass(lxe::FixtureId(0));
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
    EXPECT_EQ(fixtureClass->AddRef(), 4u);
    fixtureClass->Release();
}

} // namespace
