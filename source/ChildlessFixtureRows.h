#pragma once

// ChildlessFixtureRows: which fixture rows of the workspace model have no
// child, kept as rows come and go. The tree's layout asks every fixture row
// whether it has children after each insert at the top level; the answer
// then needs no read of the node, one among thousands spread through memory.

#include <QObject>

#include <unordered_set>

class QModelIndex;
class QStandardItem;

class ChildlessFixtureRows : public QObject {
public:
    // Follows the rows of `root`, the item whose rows are the fixtures, from
    // before the first of them comes into its model.
    ChildlessFixtureRows(QStandardItem& root, QObject* parent);

    bool HasChildren(int row) const;

private:
    bool IsFixtureRow(QModelIndex const& index) const;
    void Note(QStandardItem const* node);
    void Inserted(QModelIndex const& parent, int first, int last);
    void Changed(QModelIndex const& topLeft, QModelIndex const& bottomRight);
    void Removing(QModelIndex const& parent, int first, int last);
    void Removed(QModelIndex const& parent);

    QStandardItem& mRoot;
    // Compared, never read: the nodes of rows in the model.
    std::unordered_set<QStandardItem const*> mChildless;
};
