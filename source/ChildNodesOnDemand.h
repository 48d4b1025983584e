#pragma once

// Nodes of the workspace tree whose children may wait until they are needed,
// and how the tree's model tells them from the other items.

#include <QStandardItem>

#include <cstddef>

// The item types (QStandardItem::type) of the nodes whose children may wait:
// the model tells them from the other rows without a cast, as it answers
// for every row at every layout of the tree.
enum ChildNodesOnDemandType {
    kFixtureNodeType = QStandardItem::UserType,
    kModeNodeType,
    kCellNodeType,
    kWheelsNodeType,
};

// A node whose children wait until they are needed: a large fixture has
// thousands of mode, cell and attribute nodes nobody may look at. They are
// built when the view expands the node (the model's fetchMore, which may
// build them a part at a time), when the window selects one a panel names,
// and by every operation that reads or changes them; until then child() and
// rowCount() see only those built.
class ChildNodesOnDemand {
public:
    virtual ~ChildNodesOnDemand() = default;
    // All of them built.
    bool ChildNodesBuilt() const { return mChildNodesBuilt; }
    // Not all built yet, with something to build.
    bool ChildNodesPending() const { return !mChildNodesBuilt && ChildItemCount() > 0; }
    void EnsureChildNodes()
    {
        while (!mChildNodesBuilt)
            FetchChildNodes();
    }
    // Builds the next of the children still to come: all of them, unless a
    // node has too many to build between two events.
    virtual void FetchChildNodes() { RebuildChildNodes(); }
    // Discards the children and builds them anew from the document.
    virtual void RebuildChildNodes() = 0;

protected:
    // How many children the document gives the node.
    virtual std::size_t ChildItemCount() const = 0;
    void SetChildNodesBuilt(bool built = true) { mChildNodesBuilt = built; }

private:
    bool mChildNodesBuilt = false;
};

// The node's side whose children may wait, or null for any other item.
ChildNodesOnDemand* ChildNodesOnDemandOf(QStandardItem* item);
