/*
 * Exercises the framework's container through its COM faces: each test builds one with
 * NewContainer or Filled, acts on it, and reads the result back through Values, ValueOf and the
 * lines a ContainerTrace collects. Most tests are tables of cases run under SCOPED_TRACE, so a
 * failure names its case. The container holds references to a trace that lives on the stack, so
 * each test detaches its traces before they leave scope and often checks the count back to zero.
 * The last test checks that programming errors trip assertions with the given messages.
 */
#include "CAF/CAFCore/CafCoreContainer.h"
#include "ContainerTrace.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using containertest::ContainerTrace;
using containertest::MakeItem;
using containertest::NewContainer;
using containertest::Values;
using Lines = std::vector<std::string>;

class ContainerTest : public containertest::NoLeakTest {};

// Builds a container with one item per value, in order; a negative value adds a null item, which
// Values later reads back as -1.
COMPtr<IContainer> Filled(std::vector<int> const& values)
{
    COMPtr<IContainer> container = NewContainer();
    for (int v : values)
        container->AddItem(v < 0 ? nullptr : MakeItem(v).Get());
    return container;
}

TEST_F(ContainerTest, Interfaces)
{
    COMPtr<IContainer> container = NewContainer();
    // Starts at 99 so the check proves GetCount wrote zero instead of leaving the variable alone.
    unsigned int count = 99;
    EXPECT_EQ(container->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    struct Case {
        const char* name;
        _GUID const* iid;
        HRESULT result;
    };
    // IArray is refused even though the container calls IArrayObserver clients; an unrelated id is
    // refused the same way.
    const Case kCases[] = {
        {"IUnknown", &IID_IUnknown, S_OK},
        {"IObjectDataBase", &IID_IObjectDataBase, S_OK},
        {"IIndex", &IID_IIndex, S_OK},
        {"IOrderedIndex", &IID_IOrderedIndex, S_OK},
        {"IContainer", &IID_IContainer, S_OK},
        {"IPersistObject", &IID_IPersistObject, S_OK},
        {"IArray is not answered", &IID_IArray, E_NOINTERFACE},
        {"something else", &IID_IArrayObserver, E_NOINTERFACE},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        COMPtr<IUnknown> out;
        EXPECT_EQ(container->QueryInterface(*c.iid, out.ReceiveVoid()), c.result);
        // The out pointer is set exactly when the query succeeds, and left null on E_NOINTERFACE.
        EXPECT_EQ(out.IsValid(), c.result == S_OK);
    }
    // One identity whichever face is asked.
    COMPtr<IUnknown> viaContainer;
    COMPtr<IUnknown> viaPersist;
    container->QueryInterface(IID_IUnknown, viaContainer.ReceiveVoid());
    // Asking for IUnknown through the IPersistObject face must give the same pointer as through
    // the container face, or identity comparisons between faces would fail.
    COMQPtr<IPersistObject>(container.Get())->QueryInterface(IID_IUnknown, viaPersist.ReceiveVoid());
    EXPECT_EQ(viaContainer.Get(), viaPersist.Get());
    unsigned int classId = 0;
    EXPECT_EQ(COMQPtr<IPersistObject>(container.Get())->GetObjId(&classId), S_OK);
    EXPECT_EQ(classId, 0x8000001Du);
}

TEST_F(ContainerTest, Notifications)
{
    struct Case {
        const char* name;
        std::vector<int> start;
        std::function<void(IContainer*)> act;
        Lines trace;
    };
    // Single-item changes give a begin/end pair around one index callback; bulk changes
    // (invalidate, flush, SetCount, resuming after a suspend, deleting several) collapse into one
    // revert bracket. Replace and swap report each touched position with the fixed code
    // 2147483648, while NotifyItemInvalid passes the caller's code 9 through.
    const Case kCases[] = {
        {"add",
         {},
         [](IContainer* c) { c->AddItem(MakeItem(5)); },
         {"array begin-insert 0 1", "index add 0 item 5", "array end-insert"}},
        {"insert in front",
         {1, 2},
         [](IContainer* c) { c->Insert(0, MakeItem(5)); },
         {"array begin-insert 0 1", "index add 0 item 5", "array end-insert"}},
        {"delete",
         {1, 2},
         [](IContainer* c) { c->DeleteItem(1); },
         {"array begin-remove 1 1", "index del 1 item 2", "array end-remove"}},
        {"replace",
         {1, 2},
         [](IContainer* c) { c->SetItem(0, MakeItem(7)); },
         {"index invalid 0 2147483648", "array begin-revert", "array end-revert"}},
        {"swap",
         {1, 2},
         [](IContainer* c) { c->SwapItems(0, 1); },
         {"index invalid 0 2147483648",
          "array begin-revert",
          "array end-revert",
          "index invalid 1 2147483648",
          "array begin-revert",
          "array end-revert"}},
        {"item invalid",
         {1, 2},
         [](IContainer* c) { c->NotifyItemInvalid(1, 9); },
         {"index invalid 1 9", "array begin-revert", "array end-revert"}},
        {"invalid",
         {1},
         [](IContainer* c) { c->NotifyInvalid(); },
         {"array begin-revert", "index revert", "array end-revert"}},
        {"flush",
         {1, 2},
         [](IContainer* c) { c->Flush(); },
         {"array begin-revert", "index revert", "array end-revert"}},
        {"grow",
         {1},
         [](IContainer* c) { c->SetCount(3); },
         {"array begin-revert", "index revert", "array end-revert"}},
        {"suspended twice, three adds, resumed twice",
         {},
         [](IContainer* c) {
             // Suspending nests: two disables need two enables, and only the last enable emits the
             // single revert that stands for all three adds.
             c->EnableNotifications(0);
             c->EnableNotifications(0);
             for (int v : {1, 2, 3})
                 c->AddItem(MakeItem(v));
             c->EnableNotifications(1);
             c->EnableNotifications(1);
         },
         {"array begin-revert", "index revert", "array end-revert"}},
        {"delete several",
         {1, 2, 3, 4},
         [](IContainer* c) {
             // The positions need not be sorted; deleting 3 and 0 still ends in one revert
             // bracket.
             unsigned int positions[] = {3, 0};
             c->DeleteItems(2, positions);
         },
         {"array begin-revert", "index revert", "array end-revert"}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        COMPtr<IContainer> container = Filled(c.start);
        ContainerTrace trace;
        trace.Watch(container);
        c.act(container);
        EXPECT_EQ(trace.Take(), c.trace);
        trace.Unwatch(container);
        // After detaching both kinds the container must hold no reference on the trace.
        EXPECT_EQ(trace.RefCount(), 0u);
    }
}

TEST_F(ContainerTest, Insert)
{
    struct Case {
        const char* name;
        unsigned int pos;
        HRESULT result;
        std::vector<int> values;
    };
    // Both 0xFFFFFFFF and the current count (2) append; 3 is past the end, so the call fails and
    // the contents stay {1, 2}.
    const Case kCases[] = {
        {"0xFFFFFFFF appends", 0xFFFFFFFFu, S_OK, {1, 2, 9}},
        {"at the count appends", 2, S_OK, {1, 2, 9}},
        {"in front", 0, S_OK, {9, 1, 2}},
        {"beyond the count is refused", 3, E_FAIL, {1, 2}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        COMPtr<IContainer> container = Filled({1, 2});
        EXPECT_EQ(container->Insert(c.pos, MakeItem(9)), c.result);
        EXPECT_EQ(Values(container), c.values);
    }
}

// Every operation that takes a position answers E_FAIL beyond the items and
// leaves the container as it was.
TEST_F(ContainerTest, PositionsOutOfRange)
{
    struct Case {
        const char* name;
        std::function<HRESULT(IContainer*)> call;
    };
    const Case kCases[] = {
        {"GetItem",
         [](IContainer* c) {
             COMPtr<IUnknown> o;
             return c->GetItem(2, o.Receive());
         }},
        {"GetItemAndQuery",
         [](IContainer* c) {
             COMPtr<IUnknown> o;
             return c->GetItemAndQuery(2, IID_IUnknown, o.Receive());
         }},
        {"DetachItemAt",
         [](IContainer* c) {
             COMPtr<IUnknown> o;
             return c->DetachItemAt(2, o.Receive());
         }},
        {"DeleteItem", [](IContainer* c) { return c->DeleteItem(2); }},
        {"DeleteItems",
         [](IContainer* c) {
             unsigned int p[] = {0, 2};
             return c->DeleteItems(2, p);
         }},
        {"DeleteItems twice the same",
         [](IContainer* c) {
             // Listing position 1 twice is refused as a whole; no item is removed.
             unsigned int p[] = {1, 1};
             return c->DeleteItems(2, p);
         }},
        {"SetItem", [](IContainer* c) { return c->SetItem(2, MakeItem(5)); }},
        {"SwapItems", [](IContainer* c) { return c->SwapItems(0, 2); }},
        {"NotifyItemInvalid", [](IContainer* c) { return c->NotifyItemInvalid(2, 1); }},
        {"Insert", [](IContainer* c) { return c->Insert(3, MakeItem(5)); }},
        {"NotifyItemChanged of a slot never used",
         [](IContainer* c) { return COMQPtr<IObjectDataBase>(c)->NotifyItemChanged(7, 1); }},
        {"resume without suspend", [](IContainer* c) { return c->EnableNotifications(1); }},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        COMPtr<IContainer> container = Filled({1, 2});
        ContainerTrace trace;
        trace.Watch(container);
        EXPECT_EQ(c.call(container), E_FAIL);
        EXPECT_EQ(Values(container), (std::vector<int>{1, 2}));
        // A refused call must not emit any notification.
        EXPECT_TRUE(trace.Take().empty());
        // Notifications still flow afterwards.
        container->AddItem(MakeItem(3));
        // One add gives three lines (begin-insert, index add, end-insert), proving the failed call
        // left notifications switched on.
        EXPECT_EQ(trace.Take().size(), 3u);
        trace.Unwatch(container);
    }
}

TEST_F(ContainerTest, RemovingItems)
{
    COMPtr<IUnknown> a = MakeItem(1);
    COMPtr<IContainer> container = NewContainer();
    container->AddItem(a);
    container->AddItem(MakeItem(2));
    container->AddItem(a);
    // Detaching an item the container does not hold answers S_FALSE, not an error.
    EXPECT_EQ(container->DetachItem(MakeItem(9)), S_FALSE);
    // With a at positions 0 and 2, DetachItem removes only the first, leaving {2, 1}.
    EXPECT_EQ(container->DetachItem(a), S_OK);
    EXPECT_EQ(Values(container), (std::vector<int>{2, 1}));
    COMPtr<IUnknown> out;
    // DetachItemAt hands the removed item back with a reference for the caller.
    EXPECT_EQ(container->DetachItemAt(1, out.Receive()), S_OK);
    EXPECT_EQ(out.Get(), a.Get());
    unsigned int positions[] = {0};
    EXPECT_EQ(container->DeleteItems(1, positions), S_OK);
    EXPECT_TRUE(Values(container).empty());
}

TEST_F(ContainerTest, DeleteItemsRemovesExactlyTheListedPositions)
{
    COMPtr<IContainer> container = Filled({0, 1, 2, 3, 4, 5});
    // The positions are all taken from before the call: 1, 4 and 2 remove values 1, 4 and 2,
    // leaving {0, 3, 5}; deleting them one by one would shift the later positions.
    unsigned int positions[] = {1, 4, 2};
    EXPECT_EQ(container->DeleteItems(3, positions), S_OK);
    EXPECT_EQ(Values(container), (std::vector<int>{0, 3, 5}));
}

TEST_F(ContainerTest, Finding)
{
    COMPtr<IContainer> container = NewContainer();
    COMPtr<IUnknown> first = MakeItem(1, "Red");
    // The null item at position 0 must be stepped over by both kinds of find.
    container->AddItem(nullptr);
    container->AddItem(MakeItem(2));
    container->AddItem(first);
    container->AddItem(MakeItem(3, "Red"));
    container->AddItem(MakeItem(4, "red"));

    struct NameCase {
        const char* name;
        const char* wanted;
        int value;
    };
    // Names match case-sensitively and the first match in position order wins; a miss still
    // answers S_OK with a null item, which ValueOf reads as -1.
    const NameCase kNames[] = {
        {"the earlier of two equal names", "Red", 1},
        {"case counts", "red", 4},
        {"no match", "Blue", -1},
    };
    for (NameCase const& c : kNames) {
        SCOPED_TRACE(c.name);
        COMPtr<IUnknown> found;
        EXPECT_EQ(container->FindNamedItem(CAF::String(c.wanted).GetADIStringINoAddRef(), found.Receive()),
                  S_OK);
        EXPECT_EQ(containertest::ValueOf(found), c.value);
    }

    long pos = 0;
    EXPECT_EQ(container->FindItem(first, &pos), S_OK);
    EXPECT_EQ(pos, 2);
    // FindItem compares identity, not number: a new item numbered 1 is not found, and it answers
    // S_OK with position -1.
    EXPECT_EQ(container->FindItem(MakeItem(1), &pos), S_OK);
    EXPECT_EQ(pos, -1);
}

// Accepts the items whose number is the wanted one.
class ValueTest final : public IContainerTest {
public:
    explicit ValueTest(int wanted) : mWanted(wanted) {}
    HRESULT QueryInterface(const _GUID&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: the object lives on the stack, so releasing it must never free it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // S_OK accepts the item and S_FALSE passes over it.
    HRESULT Test(IUnknown* item) override { return containertest::ValueOf(item) == mWanted ? S_OK : S_FALSE; }

private:
    int mWanted;
};

TEST_F(ContainerTest, FindWithATest)
{
    COMPtr<IContainer> container = Filled({4, 5, 6});
    struct Case {
        const char* name;
        int wanted;
        unsigned int pos;
        int value;
        HRESULT queried;
    };
    // When nothing passes, Find still answers S_OK but sets the position to 0 and the item to
    // null, while FindAndQuery reports the miss as S_FALSE.
    const Case kCases[] = {
        {"found", 5, 1, 5, S_OK},
        {"nothing passes", 9, 0, -1, S_FALSE},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        ValueTest test(c.wanted);
        unsigned int pos = 77;
        COMPtr<IUnknown> found;
        EXPECT_EQ(container->Find(&test, &pos, found.Receive()), S_OK);
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(containertest::ValueOf(found), c.value);
        COMPtr<IUnknown> queried;
        EXPECT_EQ(container->FindAndQuery(&test, containertest::IID_ITestItem, &pos, queried.Receive()),
                  c.queried);
    }
}

TEST_F(ContainerTest, NeverContainsItself)
{
    COMPtr<IContainer> outer = Filled({1});
    COMPtr<IContainer> inner = Filled({2});
    COMPtr<IIndex> view;
    outer->CreateSortedIndex(view.Receive());
    struct Case {
        const char* name;
        std::function<HRESULT()> call;
    };
    // Every way of making the container hold itself is refused, whether it comes through another
    // face, through a container that already holds it, or as its own sorted view.
    const Case kCases[] = {
        {"add itself", [&] { return outer->AddItem(outer); }},
        {"insert itself", [&] { return outer->Insert(0, outer); }},
        {"replace with itself", [&] { return outer->SetItem(0, outer); }},
        {"add itself through another face",
         [&] { return outer->AddItem(COMQPtr<IPersistObject>(outer.Get())); }},
        {"add a container that holds it",
         [&] {
             inner->AddItem(outer);
             return outer->AddItem(inner);
         }},
        {"add its own sorted view", [&] { return outer->AddItem(view); }},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), E_FAIL);
        EXPECT_EQ(Values(outer), (std::vector<int>{1}));
    }
    // Emptying inner removes outer from it, so adding inner no longer makes a cycle.
    inner->Flush();
    EXPECT_EQ(outer->AddItem(inner), S_OK);
}

TEST_F(ContainerTest, EnumeratorOutlivesChangesAndTheContainer)
{
    COMPtr<IEnumUnknown> items;
    {
        // The -1 puts a null item in the middle, to show that nulls pass through the enumerator.
        COMPtr<IContainer> container = Filled({1, -1, 3});
        ASSERT_EQ(container->GetEnum(items.Receive()), S_OK);
        // The enumerator was taken before Flush and outlives the container's last reference, yet
        // still yields the original three items.
        container->Flush();
    }
    COMPtr<IEnumUnknown> clone;
    ASSERT_EQ(items->Clone(clone.Receive()), S_OK);
    std::vector<int> seen;
    IUnknown* next = nullptr;
    // Next hands out one reference per item, which the caller releases; null items carry none.
    while (items->Next(1, &next, nullptr) == S_OK) {
        seen.push_back(containertest::ValueOf(next));
        if (next)
            next->Release();
    }
    EXPECT_EQ(seen, (std::vector<int>{1, -1, 3}));
    // The clone was taken before iteration began, so it still starts at the beginning: skipping 3
    // succeeds and one more runs off the end with S_FALSE.
    EXPECT_EQ(clone->Skip(3), S_OK);
    EXPECT_EQ(clone->Skip(1), S_FALSE);
}

TEST_F(ContainerTest, SortedView)
{
    COMPtr<IIndex> view;
    {
        COMPtr<IContainer> master = Filled({5, 1, 3});
        ASSERT_EQ(master->CreateSortedIndex(view.Receive()), S_OK);
        COMQPtr<IContainer> viewContainer(view.Get());
        // A new sorted view shows the master's order until an order is set.
        EXPECT_EQ(Values(viewContainer), (std::vector<int>{5, 1, 3}));
        ContainerTrace trace;
        trace.Watch(viewContainer);
        COMPtr<containertest::ValueCompare> compare(new containertest::ValueCompare());
        EXPECT_EQ(view->SetOrder(compare), S_OK);
        // Setting an order re-sorts the view and reports it as one revert bracket.
        EXPECT_EQ(trace.Take(), (Lines{"array begin-revert", "index revert", "array end-revert"}));
        EXPECT_EQ(Values(viewContainer), (std::vector<int>{1, 3, 5}));
        master->AddItem(MakeItem(4));
        EXPECT_EQ(Values(viewContainer), (std::vector<int>{1, 3, 4, 5}));
        // The master's new item 4 lands at its sorted position 2 in the view, reported as an
        // insert.
        EXPECT_EQ(trace.Take(), (Lines{"array begin-insert 2 1", "index add 2 item 4", "array end-insert"}));
        // Only a view takes an order; the master refuses one.
        EXPECT_EQ(master->SetOrder(compare), E_FAIL);
        unsigned int classId = 0;
        // A view has no persisted class id of its own, so GetObjId answers E_NOTIMPL.
        EXPECT_EQ(COMQPtr<IPersistObject>(view.Get())->GetObjId(&classId), E_NOTIMPL);
        trace.Unwatch(viewContainer);
    }
    // The view keeps the master's store alive.
    unsigned int count = 0;
    view->GetCount(&count);
    EXPECT_EQ(count, 4u);
    COMPtr<IUnknown> first;
    EXPECT_EQ(view->GetItem(0, first.Receive()), S_OK);
    EXPECT_EQ(containertest::ValueOf(first), 1);
}

// A null item (numbered -1) against the largest number: their difference
// overflows an int (the fuzz target's items carry any number).
TEST_F(ContainerTest, SortedViewOfANullItemAndTheLargestNumber)
{
    constexpr int kHigh = std::numeric_limits<int>::max();
    COMPtr<IContainer> master = Filled({kHigh, -1, 0});
    COMPtr<IIndex> view;
    ASSERT_EQ(master->CreateSortedIndex(view.Receive()), S_OK);
    COMPtr<containertest::ValueCompare> compare(new containertest::ValueCompare());
    EXPECT_EQ(view->SetOrder(compare), S_OK);
    EXPECT_EQ(Values(COMQPtr<IContainer>(view.Get())), (std::vector<int>{-1, 0, kHigh}));
}

TEST_F(ContainerTest, ItemChangedReachesEveryView)
{
    COMPtr<IContainer> master = Filled({5, 1});
    COMPtr<IIndex> view;
    master->CreateSortedIndex(view.Receive());
    COMPtr<containertest::ValueCompare> compare(new containertest::ValueCompare());
    view->SetOrder(compare);
    ContainerTrace masterTrace;
    ContainerTrace viewTrace;
    masterTrace.Watch(master);
    viewTrace.Watch(COMQPtr<IContainer>(view.Get()));
    // Handle 0 holds item 5: first in the master, second in the view.
    EXPECT_EQ(COMQPtr<IObjectDataBase>(master.Get())->NotifyItemChanged(0, 6), S_OK);
    // The same handle is reported at position 0 by the master and at position 1 by the sorted
    // view, both with the caller's code 6.
    EXPECT_EQ(masterTrace.Take(), (Lines{"index invalid 0 6", "array begin-revert", "array end-revert"}));
    EXPECT_EQ(viewTrace.Take(), (Lines{"index invalid 1 6", "array begin-revert", "array end-revert"}));
    masterTrace.Unwatch(master);
    viewTrace.Unwatch(COMQPtr<IContainer>(view.Get()));
}

TEST_F(ContainerTest, CleanupFallsSilentAndReleasesIndexObservers)
{
    COMPtr<IContainer> container = Filled({1, 2});
    ContainerTrace trace;
    trace.Watch(container);
    // Watching takes one reference for each kind of observer.
    EXPECT_EQ(trace.RefCount(), 2u);
    EXPECT_EQ(container->Cleanup(), S_OK);
    // Cleanup releases the index observer; the one reference left belongs to the array observer,
    // which no longer gets calls.
    EXPECT_EQ(trace.RefCount(), 1u);
    container->AddItem(MakeItem(3));
    EXPECT_TRUE(trace.Take().empty());
    // Cleanup also removed items 1 and 2, so only the later add remains.
    EXPECT_EQ(Values(container), (std::vector<int>{3}));
    container->DetachObserver(&trace);
    // The index observer is already gone, so detaching it again fails.
    EXPECT_EQ(container->DetachIndexObserver(&trace), E_FAIL);
}

// CreateContainer hands out a container nobody holds yet: using it must not
// make it count itself down to nothing.
TEST_F(ContainerTest, UnreferencedContainerCanBeFilledFirst)
{
    // The raw pointer carries no reference yet; AddItem must not release it to zero on the way.
    IContainer* container = CAFCore::CreateContainer();
    EXPECT_EQ(container->AddItem(MakeItem(1)), S_OK);
    COMPtr<IContainer> held(container);
    // The self-add check still refuses, and the container survives with its one item.
    EXPECT_EQ(held->AddItem(held), E_FAIL);
    EXPECT_EQ(Values(held), (std::vector<int>{1}));
}

TEST_F(ContainerTest, ValidatorsAndInitializersAreNotTaken)
{
    COMPtr<IContainer> container = NewContainer();
    // The cast reaches the implementation class, whose initializer and validator hooks refuse
    // every argument, null included.
    auto* impl = dynamic_cast<CAFCore::ContainerImpl*>(container.Get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->SetInitializer(nullptr), E_FAIL);
    EXPECT_EQ(impl->AddValidator(nullptr), E_FAIL);
}

TEST(ContainerDeathTest, ProgrammingErrorsStopTheProgram)
{
    COMPtr<IContainer> container = Filled({1});
    ContainerTrace trace;
    container->AttachObserver(&trace);
    // Attaching the same observer twice trips the assertion that it was not already in the list.
    EXPECT_DEATH(container->AttachObserver(&trace),
                 "mObservers.Find\\(observer\\) == \\(2147483647 \\*2U \\+1U\\)");
    long pos = 0;
    EXPECT_DEATH(container->FindItem(nullptr, &pos), "item");
    IUnknown* items[2] = {};
    // Organize needs exactly as many items as the container holds; 2 against 1 asserts.
    EXPECT_DEATH(container->Organize(nullptr, 2, items), "count == \\(uint32\\)mIndex.GetCount\\(\\)");
    COMPtr<IIndex> view;
    container->CreateSortedIndex(view.Receive());
    // Inserting into a sorted view by position always asserts.
    EXPECT_DEATH(COMQPtr<IOrderedIndex>(view.Get())->Insert(0, nullptr), "0");
    container->DetachObserver(&trace);
}

} // namespace
