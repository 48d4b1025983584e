/*
 * Tests the object store. A handle is a slot index, and a freed slot is reused before the store
 * grows, highest free slot first. The store holds a reference to each item and hands it over on
 * detach. Observers hear about new, deleted and invalidated items and reverts. Suspension nests
 * and ends in a single revert instead of the changes made meanwhile. StoreLog turns each
 * notification into a text line for comparison.
 */
#include "CAF/CAFCore/CafCoreObjectStore.h"
#include "TestItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using CAFCore::ObjectHandle;
using CAFCore::ObjectStore;
using containertest::MakeItem;
using containertest::TestItem;
using containertest::ValueOf;

// Attaches in its constructor and detaches in its destructor, so it must be declared after the
// store and therefore destroyed before it.
class StoreLog : public CAFCore::ObjectStoreObserver {
public:
    explicit StoreLog(ObjectStore& store) : mStore(store) { mStore.AttachObserver(this); }
    ~StoreLog() override { mStore.DetachObserver(this); }
    void OnOSNewItem(ObjectHandle h, IUnknown* item) override { mLines.push_back(Line("new", h, item)); }
    void OnOSDelItem(ObjectHandle h, IUnknown* item) override { mLines.push_back(Line("del", h, item)); }
    void OnOSRevert() override { mLines.push_back("revert"); }
    void OnOSItemInvalid(ObjectHandle h, IUnknown* item, unsigned int code) override
    {
        mLines.push_back(Line("invalid", h, item) + " " + std::to_string(code));
    }
    std::vector<std::string> mLines;

private:
    static std::string Line(const char* what, ObjectHandle h, IUnknown* item)
    {
        // Lines read like "new 0 item 7": event, handle, then the item's test value.
        return std::string(what) + " " + std::to_string(std::uint32_t(h)) + " item "
            + std::to_string(ValueOf(item));
    }
    ObjectStore& mStore;
};

using Handles = std::vector<std::uint32_t>;

Handles HandleList(ObjectStore const& store)
{
    return Handles(store.GetObjectHandles().begin(), store.GetObjectHandles().end());
}

class ObjectStoreTest : public containertest::NoLeakTest {};

// Each step adds an item (value >= 0), adds null (value -1) or detaches a handle.
struct Step {
    // For kDetach, arg is the handle to detach; for kAdd, arg is the item's value.
    enum Kind { kAdd, kAddNull, kDetach } kind;
    std::uint32_t arg;
};

TEST_F(ObjectStoreTest, HandleReuse)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Handles handlesGiven;
        Handles handleList;
        unsigned int slots;
    };
    using S = Step;
    // In the third case, slots 1 and 3 are freed and the next add takes 3. In the fourth, 0 then 1
    // are freed and the adds take 1, then 0, and only then grow to 2. The handle list keeps live
    // handles in the order they were handed out, not in slot order.
    const Case kCases[] = {
        {"new store numbers slots in order",
         {{S::kAdd, 1}, {S::kAdd, 2}, {S::kAdd, 3}},
         {0, 1, 2},
         {0, 1, 2},
         3},
        {"a freed slot is taken again",
         {{S::kAdd, 1}, {S::kAdd, 2}, {S::kAdd, 3}, {S::kDetach, 1}, {S::kAdd, 4}},
         {0, 1, 2, 1},
         {0, 2, 1},
         3},
        {"the highest free slot goes first",
         {{S::kAdd, 1},
          {S::kAdd, 2},
          {S::kAdd, 3},
          {S::kAdd, 4},
          {S::kDetach, 1},
          {S::kDetach, 3},
          {S::kAdd, 5}},
         {0, 1, 2, 3, 3},
         {0, 2, 3},
         4},
        {"free slots are used before the store grows",
         {{S::kAdd, 1},
          {S::kAdd, 2},
          {S::kDetach, 0},
          {S::kDetach, 1},
          {S::kAdd, 3},
          {S::kAdd, 4},
          {S::kAdd, 5}},
         {0, 1, 1, 0, 2},
         {1, 0, 2},
         3},
        {"a null item occupies its slot", {{S::kAddNull, 0}, {S::kAdd, 1}}, {0, 1}, {0, 1}, 2},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        ObjectStore store;
        Handles given;
        for (Step const& step : c.steps) {
            if (step.kind == Step::kDetach) {
                COMPtr<IUnknown> out;
                store.DetachObject(step.arg, out.Receive());
                EXPECT_FALSE(store.IsLive(step.arg));
            } else {
                // A null item still takes a slot and counts as live.
                const ObjectHandle h =
                    store.AddObject(step.kind == Step::kAdd ? MakeItem(int(step.arg)) : nullptr);
                given.push_back(h);
                EXPECT_TRUE(store.IsLive(h));
            }
        }
        EXPECT_EQ(given, c.handlesGiven);
        EXPECT_EQ(HandleList(store), c.handleList);
        EXPECT_EQ(store.GetSlotCount(), c.slots);
    }
}

TEST_F(ObjectStoreTest, DetachHandsOverTheStoresReference)
{
    ObjectStore store;
    StoreLog log(store);
    COMPtr<IUnknown> a = MakeItem(7);
    const ObjectHandle h = store.AddObject(a);
    // Two references: the test's COMPtr and the store's own.
    EXPECT_EQ(static_cast<TestItem*>(static_cast<containertest::ITestItem*>(a.Get()))->RefCount(), 2u);
    IUnknown* out = nullptr;
    // The store's reference moves to out without another one being added, which is why the test
    // releases out once.
    store.DetachObject(h, &out);
    EXPECT_EQ(out, a.Get());
    out->Release();
    EXPECT_TRUE(store.GetObjects().empty());
    EXPECT_EQ(log.mLines, (std::vector<std::string>{"new 0 item 7", "del 0 item 7"}));
}

// One item added twice fills two slots. GetObjectHandle returns the first matching handle, and 1
// once handle 0 is detached.
TEST_F(ObjectStoreTest, ItemListKeepsAnItemAddedTwiceTwice)
{
    ObjectStore store;
    COMPtr<IUnknown> a = MakeItem(1);
    const ObjectHandle first = store.AddObject(a);
    store.AddObject(a);
    EXPECT_EQ(store.GetObjects().size(), 2u);
    EXPECT_EQ(store.GetObjectHandle(a), first);
    COMPtr<IUnknown> out;
    store.DetachObject(first, out.Receive());
    EXPECT_EQ(store.GetObjects().size(), 1u);
    EXPECT_EQ(store.GetObjectHandle(a), ObjectHandle(1));
}

// Flush empties the store, drops the free slot left by the detach and reports only "revert", not
// one deletion per item.
TEST_F(ObjectStoreTest, FlushReleasesEverythingAndReverts)
{
    ObjectStore store;
    StoreLog log(store);
    store.AddObject(MakeItem(1));
    store.AddObject(nullptr);
    COMPtr<IUnknown> out;
    store.DetachObject(0, out.Receive());
    out.Release();
    log.mLines.clear();
    store.Flush();
    EXPECT_EQ(store.GetSlotCount(), 0u);
    EXPECT_TRUE(store.GetObjectHandles().empty());
    EXPECT_EQ(log.mLines, (std::vector<std::string>{"revert"}));
    // No free slot survives the flush.
    EXPECT_EQ(store.AddObject(MakeItem(2)), ObjectHandle(0));
}

// While suspended, the add and the invalidation are not reported. The inner Resume reports
// nothing, and the outer one reports a single revert. Afterwards, invalidations are reported
// again.
TEST_F(ObjectStoreTest, SuspensionNestsAndEndsInOneRevert)
{
    ObjectStore store;
    StoreLog log(store);
    store.Suspend();
    store.Suspend();
    store.AddObject(MakeItem(1));
    store.InvalidateItem(0, 5);
    EXPECT_TRUE(store.Resume());
    EXPECT_TRUE(log.mLines.empty());
    EXPECT_TRUE(store.Resume());
    EXPECT_EQ(log.mLines, (std::vector<std::string>{"revert"}));
    store.InvalidateItem(0, 5);
    EXPECT_EQ(log.mLines.back(), "invalid 0 item 1 5");
}

// Resume without a matching Suspend returns false and leaves the store reporting.
TEST_F(ObjectStoreTest, UnpairedResumeIsRefused)
{
    ObjectStore store;
    StoreLog log(store);
    EXPECT_FALSE(store.Resume());
    store.AddObject(MakeItem(1));
    // A wrapped-around count would have silenced the store for good.
    EXPECT_EQ(log.mLines, (std::vector<std::string>{"new 0 item 1"}));
}

} // namespace
