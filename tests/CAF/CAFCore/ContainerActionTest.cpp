/*
 * Tests undoable container edits. The container creates insert, remove, replace and organise
 * actions, which then run through Do, UnDo and a redo, using either the IAction interface or the
 * CAF::Action wrapper. Each action records enough to reverse itself. When an outside change means
 * the recorded state no longer matches, the step fails and leaves the container as that change
 * left it. Every test runs under the containertest NoLeakTest fixture and builds fresh containers
 * from small integer items.
 */
#include "CAF/CAFCore/CafCoreContainer.h"
#include "CAF/Client/Actions/CAFAction.h"
#include "ContainerTrace.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using containertest::MakeItem;
using containertest::NewContainer;
using containertest::Values;
using Numbers = std::vector<int>;

class ContainerActionTest : public containertest::NoLeakTest {};

// Builds a new container by appending one test item per value, in order.
COMPtr<IContainer> FilledWith(Numbers const& values)
{
    COMPtr<IContainer> container = NewContainer();
    for (int v : values)
        container->AddItem(MakeItem(v));
    return container;
}

// The created actions must also be CAF::Action objects, since the bool Do and UnDo used in the
// tests come from that class.
CAF::Action& AsAction(IAction* action)
{
    return *dynamic_cast<CAF::Action*>(action);
}

// The string lives in a static that each call overwrites, and the pointer carries no added
// reference, so pass the result straight into a single call.
ICAFString* Text(char const* text)
{
    static CAF::String kept;
    kept = CAF::String(text);
    return kept.GetADIStringINoAddRef();
}

// The items of the container as an array of pointers, in the order given by positions.
std::vector<COMPtr<IUnknown>> ItemsAt(IContainer* container, std::vector<unsigned int> const& positions)
{
    // The COMPtrs keep each item referenced while the caller uses them.
    std::vector<COMPtr<IUnknown>> items;
    for (unsigned int pos : positions) {
        COMPtr<IUnknown> item;
        container->GetItem(pos, item.Receive());
        items.push_back(item);
    }
    return items;
}

// Asks for an organise action that puts the items at the given positions into that new order; for
// example, positions {3, 1, 0, 2} of {1, 2, 3, 4} give {4, 2, 1, 3}.
IAction* MakeOrganize(IContainer* container, std::vector<unsigned int> const& positions)
{
    // held owns the references, while items only borrows them and must not outlive it.
    std::vector<COMPtr<IUnknown>> held = ItemsAt(container, positions);
    std::vector<IUnknown*> items;
    for (COMPtr<IUnknown> const& item : held)
        items.push_back(item);
    return container->Organize(Text("Sort"), static_cast<unsigned int>(items.size()), items.data());
}

TEST_F(ContainerActionTest, DoAndUndo)
{
    struct Case {
        const char* name;
        std::function<IAction*(IContainer*)> make;
        Numbers afterDo;
    };
    // Each case starts from {1, 2, 3, 4}; an insert at -1 and an insert at the count both append.
    const Case kCases[] = {
        {"insert at the end",
         [](IContainer* c) { return c->CreateInsertAction(Text("Add"), -1, MakeItem(9)); },
         {1, 2, 3, 4, 9}},
        {"insert in front",
         [](IContainer* c) { return c->CreateInsertAction(Text("Add"), 0, MakeItem(9)); },
         {9, 1, 2, 3, 4}},
        {"insert at the count",
         [](IContainer* c) { return c->CreateInsertAction(Text("Add"), 4, MakeItem(9)); },
         {1, 2, 3, 4, 9}},
        {"remove", [](IContainer* c) { return c->CreateRemoveAction(Text("Remove"), 1); }, {1, 3, 4}},
        {"remove the last",
         [](IContainer* c) { return c->CreateRemoveAction(Text("Remove"), 3); },
         {1, 2, 3}},
        {"replace",
         [](IContainer* c) { return c->CreateReplaceAction(Text("Replace"), 2, MakeItem(9)); },
         {1, 2, 9, 4}},
        {"organise",
         [](IContainer* c) {
             return MakeOrganize(c, {3, 1, 0, 2});
         },
         {4, 2, 1, 3}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        COMPtr<IContainer> container = FilledWith({1, 2, 3, 4});
        COMPtr<IAction> action(c.make(container));
        short changed = 0;
        EXPECT_EQ(action->Do(&changed), S_OK);
        // A successful Do reports changed as -1.
        EXPECT_EQ(changed, -1);
        EXPECT_EQ(Values(container), c.afterDo);
        // UnDo must restore the starting order exactly, and a second Do must redo the same change.
        EXPECT_TRUE(AsAction(action).UnDo());
        EXPECT_EQ(Values(container), (Numbers{1, 2, 3, 4}));
        // Redo.
        EXPECT_EQ(action->Do(&changed), S_OK);
        EXPECT_EQ(Values(container), c.afterDo);
        ICAFString* text = nullptr;
        action->GetDescription(&text);
        // The description given at creation reads back non-empty; GetDescription hands over a
        // reference, which the test releases.
        EXPECT_FALSE(CAF::String(text) == CAF::String());
        text->Release();
    }
}

TEST_F(ContainerActionTest, InsertAtTheEndKeepsItsPositionForRedo)
{
    COMPtr<IContainer> container = FilledWith({1, 2, 3, 4});
    // Position -1 means the end at creation time, and the action fixes that position on its first
    // Do.
    COMPtr<IAction> action(container->CreateInsertAction(Text("Add"), -1, MakeItem(9)));
    ASSERT_TRUE(AsAction(action).Do());
    ASSERT_TRUE(AsAction(action).UnDo());
    container->AddItem(MakeItem(5));
    container->AddItem(MakeItem(6));
    ASSERT_TRUE(AsAction(action).Do());
    // After the undo two items were appended, yet the redo inserts 9 at position 4, where it went
    // the first time, not at the new end.
    EXPECT_EQ(Values(container), (Numbers{1, 2, 3, 4, 9, 5, 6}));
}

TEST_F(ContainerActionTest, RemoveKeepsTheLatestItemOnly)
{
    COMPtr<IContainer> container = FilledWith({1, 2});
    COMPtr<IUnknown> first;
    container->GetItem(0, first.Receive());
    // Downcast to the test item so its reference count can be read.
    auto* item = static_cast<containertest::TestItem*>(static_cast<containertest::ITestItem*>(first.Get()));
    COMPtr<IAction> action(container->CreateRemoveAction(Text("Remove"), 0));
    ASSERT_TRUE(AsAction(action).Do());
    // Two references: first here, and the copy the action saved when it removed the item.
    EXPECT_EQ(item->RefCount(), 2u);
    ASSERT_TRUE(AsAction(action).UnDo());
    COMPtr<IUnknown> back;
    container->GetItem(0, back.Receive());
    // UnDo puts back the very object it removed, not a copy.
    EXPECT_EQ(back.Get(), first.Get());
    back.Release();
    // The second Do lets go of what the first saved before saving anew.
    ASSERT_TRUE(AsAction(action).Do());
    // Still two after the second Do, so the copy saved by the first Do was released.
    EXPECT_EQ(item->RefCount(), 2u);
}

// After an outside change the step no longer fits: it fails and the
// container stays as the outside change left it.
TEST_F(ContainerActionTest, StepsThatNoLongerFitFail)
{
    struct Case {
        const char* name;
        std::function<IAction*(IContainer*)> make;
        std::function<void(IContainer*)> outside;
        // Undo after the change; else the first Do comes after it.
        bool undo;
        Numbers after;
    };
    // For the replace case, Do turns {1, 2, 3, 4} into {1, 9, 3, 4} and SetItem makes it {1, 8, 3,
    // 4}; UnDo then fails because position 1 no longer holds 9.
    const Case kCases[] = {
        {"undo insert after the item was removed",
         [](IContainer* c) { return c->CreateInsertAction(Text("Add"), -1, MakeItem(9)); },
         [](IContainer* c) { c->DeleteItem(4); },
         true,
         {1, 2, 3, 4}},
        {"undo insert after the container was emptied",
         [](IContainer* c) { return c->CreateInsertAction(Text("Add"), 2, MakeItem(9)); },
         [](IContainer* c) { c->Flush(); },
         true,
         {}},
        {"undo remove after the container shrank",
         [](IContainer* c) { return c->CreateRemoveAction(Text("Remove"), 3); },
         [](IContainer* c) {
             // Remove at 3 leaves {1, 2, 3}; deleting twice leaves {3}, too short to put an item
             // back at 3.
             c->DeleteItem(0);
             c->DeleteItem(0);
         },
         true,
         {3}},
        {"undo replace after the new item was replaced",
         [](IContainer* c) { return c->CreateReplaceAction(Text("Replace"), 1, MakeItem(9)); },
         [](IContainer* c) { c->SetItem(1, MakeItem(8)); },
         true,
         {1, 8, 3, 4}},
        {"undo organise after an item was added",
         [](IContainer* c) {
             // The organise gives {2, 1, 3, 4}, and adding 5 changes the count that the undo
             // expects.
             return MakeOrganize(c, {1, 0, 2, 3});
         },
         [](IContainer* c) { c->AddItem(MakeItem(5)); },
         true,
         {2, 1, 3, 4, 5}},
        {"undo organise after an item was replaced",
         [](IContainer* c) {
             return MakeOrganize(c, {1, 0, 2, 3});
         },
         [](IContainer* c) { c->SetItem(0, MakeItem(7)); },
         true,
         {7, 1, 3, 4}},
        {"redo remove beyond the count",
         [](IContainer* c) { return c->CreateRemoveAction(Text("Remove"), 3); },
         [](IContainer* c) {
             // Without an earlier Do, the redo meets {3, 4}, which has no position 3.
             c->DeleteItem(0);
             c->DeleteItem(0);
         },
         false,
         {3, 4}},
        {"redo replace beyond the count",
         [](IContainer* c) { return c->CreateReplaceAction(Text("Replace"), 3, MakeItem(9)); },
         [](IContainer* c) { c->Flush(); },
         false,
         {}},
        {"redo organise after an item was removed",
         [](IContainer* c) {
             // The organise covers four items but meets a container of three after DeleteItem(0).
             return MakeOrganize(c, {3, 2, 1, 0});
         },
         [](IContainer* c) { c->DeleteItem(0); },
         false,
         {2, 3, 4}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        COMPtr<IContainer> container = FilledWith({1, 2, 3, 4});
        COMPtr<IAction> action(c.make(container));
        CAF::Action& step = AsAction(action);
        if (c.undo) {
            // Only the undo cases run Do before the outside change.
            ASSERT_TRUE(step.Do());
        }
        c.outside(container);
        if (c.undo) {
            EXPECT_FALSE(step.UnDo());
        } else {
            short changed = 0;
            // Do through IAction reports a step that no longer fits as S_FALSE.
            EXPECT_EQ(action->Do(&changed), S_FALSE);
        }
        EXPECT_EQ(Values(container), c.after);
    }
}

} // namespace
