/*
 * Tests the intrusive doubly linked DList over Node items: where insertions land, removal through
 * the list or through the item, destroying a linked item, forEach while its callback changes the
 * list, ownership and moving an item between lists. ExpectOrder walks the list in both directions
 * and checks the count, so a broken next or previous link or a stale count shows up even when one
 * direction looks right. Node can write its id into a log when destroyed, which shows which items
 * a list or callback deleted and in what order. Lists built with false own nothing, so those tests
 * free their nodes themselves after Flush.
 */
#include "util/DList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A list item that logs its destruction.
struct Node : DListBase::Item {
    // The log is optional; only nodes given one record their destruction.
    explicit Node(int id, std::vector<int>* log = nullptr) : mId(id), mLog(log) {}
    // Called through delete on an item, including from an owning list, and the tests expect a
    // still-linked Node to leave its list when destroyed.
    ~Node() override
    {
        if (mLog != nullptr)
            mLog->push_back(mId);
    }
    int mId;
    std::vector<int>* mLog;
};

using NodeList = DList<Node>;

// Follows next links from the first item until null, using the list's static GetNext.
std::vector<int> Forward(const NodeList& list)
{
    std::vector<int> ids;
    for (Node* n = list.GetFirst(); n != nullptr; n = NodeList::GetNext(n))
        ids.push_back(n->mId);
    return ids;
}

// Follows previous links from the last item but inserts at the front, so the result reads first to
// last and compares directly with Forward.
std::vector<int> Backward(const NodeList& list)
{
    std::vector<int> ids;
    for (Node* n = list.GetLast(); n != nullptr; n = NodeList::GetPrev(n))
        ids.insert(ids.begin(), n->mId);
    return ids;
}

// Both directions agree and the count matches.
void ExpectOrder(const NodeList& list, const std::vector<int>& want)
{
    EXPECT_EQ(Forward(list), want);
    EXPECT_EQ(Backward(list), want);
    // The stored count must match the number of linked items found.
    EXPECT_EQ(list.GetCount(), want.size());
}

TEST(DListTest, Insertions)
{
    using Build = void (*)(NodeList&, std::vector<Node>&);
    struct Case {
        const char* name;
        Build build;
        std::vector<int> want;
    };
    const Case kCases[] = {
        {"append",
         [](NodeList& l, std::vector<Node>& n) {
             l.Append(&n[0]);
             l.Append(&n[1]);
         },
         {0, 1}},
        {"append null changes nothing", [](NodeList& l, std::vector<Node>&) { l.Append(nullptr); }, {}},
        {"add after null goes first",
         [](NodeList& l, std::vector<Node>& n) {
             l.Append(&n[0]);
             // A null anchor for AddAfter puts the item at the front, while a null anchor for
             // AddBefore, further down, appends it.
             l.AddAfter(&n[1], nullptr);
         },
         {1, 0}},
        {"add after null into an empty list",
         [](NodeList& l, std::vector<Node>& n) { l.AddAfter(&n[0], nullptr); },
         {0}},
        {"add after the last becomes last",
         [](NodeList& l, std::vector<Node>& n) {
             l.Append(&n[0]);
             l.AddAfter(&n[1], &n[0]);
         },
         {0, 1}},
        {"add after in the middle",
         [](NodeList& l, std::vector<Node>& n) {
             l.Append(&n[0]);
             l.Append(&n[1]);
             l.AddAfter(&n[2], &n[0]);
         },
         {0, 2, 1}},
        {"add before null on two items appends",
         [](NodeList& l, std::vector<Node>& n) {
             l.Append(&n[0]);
             l.Append(&n[1]);
             l.AddBefore(&n[2], nullptr);
         },
         {0, 1, 2}},
        {"add before the first becomes first",
         [](NodeList& l, std::vector<Node>& n) {
             l.Append(&n[0]);
             l.AddBefore(&n[1], &n[0]);
         },
         {1, 0}},
        {"add before in the middle",
         [](NodeList& l, std::vector<Node>& n) {
             l.Append(&n[0]);
             l.Append(&n[1]);
             l.AddBefore(&n[2], &n[1]);
         },
         {0, 2, 1}},
        {"re-adding moves the item",
         [](NodeList& l, std::vector<Node>& n) {
             l.Append(&n[0]);
             l.Append(&n[1]);
             l.Append(&n[2]);
             // Node 0 is already linked, so adding it after node 1 moves it: 0 1 2 becomes 1 0 2,
             // and the count stays 3.
             l.AddAfter(&n[0], &n[1]);
         },
         {1, 0, 2}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The three nodes are copies in a vector; the list is declared after them, so it is
        // destroyed first, while the nodes still exist.
        std::vector<Node> nodes{Node(0), Node(1), Node(2)};
        NodeList list(false);
        c.build(list, nodes);
        ExpectOrder(list, c.want);
    }
}

TEST(DListTest, Removals)
{
    using Change = void (*)(NodeList&, std::vector<Node*>&);
    struct Case {
        const char* name;
        Change change;
        std::vector<int> want;
    };
    const Case kCases[] = {
        {"remove first", [](NodeList& l, std::vector<Node*>& n) { l.Remove(n[0]); }, {1, 2}},
        {"remove middle", [](NodeList& l, std::vector<Node*>& n) { l.Remove(n[1]); }, {0, 2}},
        {"remove last", [](NodeList& l, std::vector<Node*>& n) { l.Remove(n[2]); }, {0, 1}},
        {"item removes itself", [](NodeList&, std::vector<Node*>& n) { n[1]->Remove(); }, {0, 2}},
        {"item removed twice",
         [](NodeList&, std::vector<Node*>& n) {
             n[1]->Remove();
             n[1]->Remove();
         },
         {0, 2}},
        {"list then item remove",
         [](NodeList& l, std::vector<Node*>& n) {
             l.Remove(n[0]);
             // The list has already unlinked node 0, so the item's own Remove has nothing left to
             // do.
             n[0]->Remove();
         },
         {1, 2}},
        {"item then list remove",
         [](NodeList& l, std::vector<Node*>& n) {
             n[2]->Remove();
             l.Remove(n[2]);
         },
         {0, 1}},
        {"Item::Remove then destructor",
         [](NodeList&, std::vector<Node*>& n) {
             // After removing itself, the item is destroyed while unlinked, so the list must not
             // be touched again.
             n[0]->Remove();
             delete n[0];
             n[0] = nullptr;
         },
         {1, 2}},
        {"detach with delete",
         [](NodeList& l, std::vector<Node*>& n) {
             // Detach with true deletes the item, so its entry is set to null and the final delete
             // loop skips it.
             l.Detach(n[1], true);
             n[1] = nullptr;
         },
         {0, 2}},
        {"destroying a linked item",
         [](NodeList&, std::vector<Node*>& n) {
             // Deleting an item that is still linked must unlink it, leaving 0 1.
             delete n[2];
             n[2] = nullptr;
         },
         {0, 1}},
        {"detach null", [](NodeList& l, std::vector<Node*>&) { l.Detach(nullptr, true); }, {0, 1, 2}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        NodeList list(false);
        std::vector<Node*> nodes{new Node(0), new Node(1), new Node(2)};
        for (Node* n : nodes)
            list.Append(n);
        c.change(list, nodes);
        ExpectOrder(list, c.want);
        // Flush on this non-owning list only unlinks the rest, so the nodes are then deleted here,
        // null entries included, which is a no-op.
        list.Flush();
        for (Node* n : nodes)
            delete n;
    }
}

TEST(DListTest, RemovingTheOnlyItemEmptiesTheList)
{
    Node only(1);
    NodeList list(false);
    list.Append(&only);
    list.Remove(&only);
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetLast(), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
    // A removed item keeps no pointer to its former list or its neighbour.
    EXPECT_EQ(only.GetList(), nullptr);
    EXPECT_EQ(only.GetNext(), nullptr);
}

TEST(DListTest, ItemRemoveLeavesNoPointerToTheList)
{
    Node a(1), b(2);
    NodeList list(false);
    list.Append(&a);
    list.Append(&b);
    a.Remove();
    EXPECT_EQ(a.GetList(), nullptr);
    EXPECT_EQ(a.GetNext(), nullptr);
    ExpectOrder(list, {2});
}

TEST(DListTest, ForEachSurvivesRemovalsByTheCallback)
{
    using Visit = int (*)(NodeList&, Node*);
    struct Case {
        const char* name;
        Visit visit;
        int wantResult;
        std::vector<int> wantVisited, wantLeft;
    };
    // Only a result of 1 stops the walk and is returned; 2 lets the walk go on, and a full walk
    // returns 0.
    const Case kCases[] = {
        {"plain walk", [](NodeList&, Node*) { return 0; }, 0, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"stop with 1 on the second",
         [](NodeList&, Node* n) { return n->mId == 1 ? 1 : 0; },
         1,
         {0, 1},
         {0, 1, 2, 3}},
        {"other results go on", [](NodeList&, Node*) { return 2; }, 0, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"remove the first through the list",
         [](NodeList& l, Node* n) {
             if (n->mId == 0)
                 l.Remove(n);
             return 0;
         },
         0,
         {0, 1, 2, 3},
         {1, 2, 3}},
        {"remove every item through the list",
         [](NodeList& l, Node* n) {
             l.Remove(n);
             return 0;
         },
         0,
         {0, 1, 2, 3},
         {}},
        {"delete every item through the list",
         [](NodeList& l, Node* n) {
             l.Detach(n, true);
             return 0;
         },
         0,
         {0, 1, 2, 3},
         {}},
        {"item removes itself",
         [](NodeList&, Node* n) {
             n->Remove();
             return 0;
         },
         0,
         {0, 1, 2, 3},
         {}},
        {"delete the item",
         [](NodeList&, Node* n) {
             delete n;
             return 0;
         },
         0,
         {0, 1, 2, 3},
         {}},
        {"remove the next item",
         [](NodeList& l, Node* n) {
             if (n->mId == 1)
                 l.Remove(NodeList::GetNext(n));
             return 0;
         },
         0,
         {0, 1, 3},
         {0, 1, 3}},
        {"remove the current and the previous",
         [](NodeList& l, Node* n) {
             // At node 2 both node 1 and node 2 are removed, so the walk must go on from node 3,
             // leaving 0 3.
             if (n->mId == 2) {
                 l.Remove(NodeList::GetPrev(n));
                 l.Remove(n);
             }
             return 0;
         },
         0,
         {0, 1, 2, 3},
         {0, 3}},
        {"remove an earlier item",
         [](NodeList& l, Node* n) {
             // Removing node 0, which has already been visited, must not disturb the walk of 2 and
             // 3.
             if (n->mId == 2)
                 l.Remove(l.GetFirst());
             return 0;
         },
         0,
         {0, 1, 2, 3},
         {1, 2, 3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<int> destroyed;
        std::vector<Node*> nodes;
        NodeList list(false);
        for (int i = 0; i < 4; ++i) {
            nodes.push_back(new Node(i, &destroyed));
            list.Append(nodes.back());
        }
        std::vector<int> visited;
        // The callback records each visit and then lets the case change the list, and forEach's
        // return value is compared with wantResult.
        const int result = list.forEach([&](Node* n) {
            visited.push_back(n->mId);
            return c.visit(list, n);
        });
        EXPECT_EQ(result, c.wantResult);
        EXPECT_EQ(visited, c.wantVisited);
        ExpectOrder(list, c.wantLeft);
        list.Flush();
        // Nodes whose ids reached the destroyed log were deleted by a callback, so only the rest
        // are deleted here, keeping each node freed once.
        for (int i = 0; i < 4; ++i) {
            if (std::find(destroyed.begin(), destroyed.end(), i) == destroyed.end())
                delete nodes[static_cast<std::size_t>(i)];
        }
    }
}

// The untyped forEach takes a plain function and a void* context; ids 1 and 2 sum to 3.
TEST(DListTest, UntypedForEachWithAFunction)
{
    Node a(1), b(2);
    DListBase list(false);
    list.Append(&a);
    list.Append(&b);
    int sum = 0;
    // A lambda without captures converts to the function pointer forEach expects.
    auto add = [](DListBase::Item* item, void* context) {
        *static_cast<int*>(context) += static_cast<Node*>(item)->mId;
        return 0;
    };
    EXPECT_EQ(list.forEach(add, &sum), 0);
    EXPECT_EQ(sum, 3);
}

TEST(DListTest, OwningListDeletesItsItems)
{
    struct Case {
        const char* name;
        bool flush;
        std::vector<int> want;
    };
    // Both the destructor and Flush of an owning list must delete the items first to last: 0, 1,
    // 2.
    const Case kCases[] = {
        {"destructor, first to last", false, {0, 1, 2}},
        {"flush, first to last", true, {0, 1, 2}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<int> destroyed;
        {
            NodeList list(true);
            for (int i = 0; i < 3; ++i)
                list.Append(new Node(i, &destroyed));
            if (c.flush) {
                list.Flush();
                EXPECT_EQ(list.GetCount(), 0u);
                // Flush deletes at once rather than waiting for the destructor, and the destructor
                // then finds nothing left to delete.
                EXPECT_EQ(destroyed, c.want);
            }
        }
        EXPECT_EQ(destroyed, c.want);
    }
}

TEST(DListTest, NonOwningListLeavesItsItems)
{
    std::vector<int> destroyed;
    // a and b are declared before the list, so they outlive it; the list's end must unlink them
    // without deleting them.
    Node a(1, &destroyed), b(2, &destroyed);
    {
        NodeList list(false);
        list.Append(&a);
        list.Append(&b);
    }
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(a.GetList(), nullptr); // no pointer left to the destroyed list
    NodeList other(false);
    // a can be linked again after its first list has gone, and a non-owning Flush leaves it alive.
    other.Append(&a);
    other.Flush();
    EXPECT_EQ(other.GetCount(), 0u);
    EXPECT_TRUE(destroyed.empty());
}

TEST(DListTest, AnItemMovesBetweenLists)
{
    Node a(1), b(2);
    NodeList first(false), second(false);
    first.Append(&a);
    first.Append(&b);
    // Appending a to second takes it out of first, so each list holds one item.
    second.Append(&a);
    ExpectOrder(first, {2});
    ExpectOrder(second, {1});
    // first no longer holds a, so this Remove is ignored and second keeps a.
    first.Remove(&a); // not in first any more: ignored
    ExpectOrder(second, {1});
}

} // namespace
