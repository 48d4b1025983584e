#include "source/ChildlessFixtureRows.h"

#include "source/ChildNodesOnDemand.h"

#include <QStandardItem>
#include <QStandardItemModel>

ChildlessFixtureRows::ChildlessFixtureRows(QStandardItem& root, QObject* parent)
    : QObject(parent), mRoot(root)
{
    QStandardItemModel* model = root.model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &ChildlessFixtureRows::Inserted);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &ChildlessFixtureRows::Removing);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ChildlessFixtureRows::Removed);
    connect(model, &QAbstractItemModel::dataChanged, this, &ChildlessFixtureRows::Changed);
}

bool ChildlessFixtureRows::HasChildren(int row) const
{
    QStandardItem const* node = mRoot.child(row);
    return node != nullptr && mChildless.count(node) == 0;
}

bool ChildlessFixtureRows::IsFixtureRow(QModelIndex const& index) const
{
    return index.isValid() && index.parent() == mRoot.index();
}

void ChildlessFixtureRows::Inserted(QModelIndex const& parent, int first, int last)
{
    if (IsFixtureRow(parent)) {
        mChildless.erase(mRoot.child(parent.row()));
        return;
    }
    if (parent != mRoot.index())
        return;
    for (int row = first; row <= last; ++row)
        Note(mRoot.child(row));
}

// A node's children may still wait to be built: it has them all the same.
void ChildlessFixtureRows::Note(QStandardItem const* node)
{
    ChildNodesOnDemand const* onDemand = ChildNodesOnDemandOf(const_cast<QStandardItem*>(node));
    if (node->hasChildren() || (onDemand != nullptr && onDemand->ChildNodesPending()))
        mChildless.erase(node);
    else
        mChildless.insert(node);
}

// A row whose children were still to come when its fixture lost the last of
// them says so by a change of its data.
void ChildlessFixtureRows::Changed(QModelIndex const& topLeft, QModelIndex const& bottomRight)
{
    if (topLeft.parent() != mRoot.index())
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        Note(mRoot.child(row));
}

// Before the nodes go: a node made later may take a freed one's address.
void ChildlessFixtureRows::Removing(QModelIndex const& parent, int first, int last)
{
    if (parent != mRoot.index())
        return;
    for (int row = first; row <= last; ++row)
        mChildless.erase(mRoot.child(row));
}

void ChildlessFixtureRows::Removed(QModelIndex const& parent)
{
    if (IsFixtureRow(parent))
        Note(mRoot.child(parent.row()));
}
