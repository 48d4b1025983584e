#include "source/ChildlessFixtureRows.h"

#include <QStandardItem>
#include <QStandardItemModel>

ChildlessFixtureRows::ChildlessFixtureRows(QStandardItem& root, QObject* parent)
    : QObject(parent), mRoot(root)
{
    QStandardItemModel* model = root.model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &ChildlessFixtureRows::Inserted);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &ChildlessFixtureRows::Removing);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ChildlessFixtureRows::Removed);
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
    // A node inserted with others gets its children appended right after.
    for (int row = first; row <= last; ++row)
        if (!mRoot.child(row)->hasChildren())
            mChildless.insert(mRoot.child(row));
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
    if (IsFixtureRow(parent) && !mRoot.child(parent.row())->hasChildren())
        mChildless.insert(mRoot.child(parent.row()));
}
