/*
 * Tests CAF::Index, a view that registers itself as an observer of an index when built and
 * unregisters when destroyed. Changes to a FakeIndex reach the view's callbacks with the item's
 * position. GetItem queries each item as the view's interface parameter and gives an invalid
 * pointer when the item lacks that interface or the position is out of range. The view counts no
 * references of its own.
 */
#include "CAF/Client/Index/CAFIndex.h"
#include "Support/FakeIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ks::test::FakeIndex;
using ks::test::NamedItem;

std::u16string NameOf(INameableObject* item)
{
    const CAF::String name(item->GetName());
    // The name's characters are copied by length, so no terminator is needed.
    return std::u16string(name.A, name.Len());
}

TEST(IndexBase, PassesEachChangeToItsCallback)
{
    COMPtr<FakeIndex> index(new FakeIndex);
    std::vector<std::string> heard;
    {
        // Building the view makes it the index's one observer; the inner scope lets the test check
        // that destroying it deregisters it and drops its hold.
        CAF::Index<IUnknown> view(index.Get());
        EXPECT_EQ(index->ObserverCount(), 1u);
        view.SetOnAddItem([&](unsigned int pos, IUnknown* item) {
            heard.push_back("add " + std::to_string(pos) + (item != nullptr ? "" : " null"));
        });
        view.SetOnDelItem(
            [&](unsigned int pos, IUnknown*) { heard.push_back("del " + std::to_string(pos)); });
        view.SetOnRevert([&] { heard.push_back("revert"); });
        view.SetOnItemInvalid([&](unsigned int pos, unsigned int hint) {
            heard.push_back("invalid " + std::to_string(pos) + "/" + std::to_string(hint));
        });
        index->Add(new NamedItem(u"a"));
        index->Add(new NamedItem(u"b"));
        index->RemoveAt(0);
        index->Revert();
        index->Invalidate(3, 4);
    }
    // Each event reaches its callback in order, with add positions counting up from 0 and del
    // naming the removed position.
    EXPECT_EQ(heard, (std::vector<std::string>{"add 0", "add 1", "del 0", "revert", "invalid 3/4"}));
    EXPECT_EQ(index->ObserverCount(), 0u);
    // Only the test's own reference remains once the view is gone.
    EXPECT_EQ(index->RefCount(), 1u);
}

TEST(IndexBase, WithoutCallbacksItOnlyListens)
{
    COMPtr<FakeIndex> index(new FakeIndex);
    CAF::Index<IUnknown> view(index.Get());
    index->Add(new NamedItem(u"x"));
    index->Revert();
    // With no callback set, a notification still answers S_OK.
    EXPECT_EQ(view.OnItemInvalid(index.Get(), 0, 0), S_OK);
}

TEST(IndexBase, ItemsAsTheirInterface)
{
    COMPtr<FakeIndex> index(new FakeIndex);
    index->Add(new NamedItem(u"Fr\u00e9sque"));
    // A FakeIndex item has no INameableObject, so the named view gives an invalid pointer for it
    // while the IUnknown view returns it.
    index->Add(new FakeIndex);
    CAF::Index<INameableObject> named(index.Get());
    EXPECT_EQ(named.GetCount(), 2u);
    ASSERT_TRUE(named.GetItem(0).IsValid());
    EXPECT_EQ(NameOf(named.GetItem(0).Get()), u"Fr\u00e9sque");
    EXPECT_FALSE(named.GetItem(1).IsValid());
    EXPECT_FALSE(named.GetItem(2).IsValid());
    CAF::Index<IUnknown> all(index.Get());
    EXPECT_TRUE(all.GetItem(1).IsValid());
}

TEST(IndexBase, CountsNoReferencesOfItsOwn)
{
    // The index's references on its observer must not keep the observer's owner alive.
    COMPtr<FakeIndex> index(new FakeIndex);
    CAF::Index<IUnknown> view(index.Get());
    // AddRef and Release return E_NOTIMPL cast to ULONG rather than a count, and QueryInterface
    // clears out and fails, so the index's calls never keep the view alive.
    EXPECT_EQ(view.AddRef(), static_cast<ULONG>(E_NOTIMPL));
    EXPECT_EQ(view.Release(), static_cast<ULONG>(E_NOTIMPL));
    void* out = &view;
    EXPECT_EQ(view.QueryInterface(IID_IIndexObserver, &out), E_NOTIMPL);
    EXPECT_EQ(out, nullptr);
}

TEST(IndexBase, NoIndex)
{
    // A null index gives a view with count 0 and only invalid items.
    CAF::Index<IUnknown> none(nullptr);
    EXPECT_EQ(none.GetIndex(), nullptr);
    EXPECT_EQ(none.GetCount(), 0u);
    EXPECT_FALSE(none.GetItem(0).IsValid());
}

} // namespace
