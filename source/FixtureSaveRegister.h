#pragma once

// FixtureSaveRegister: what a workspace save must look at, kept between saves
// so that a save with few changes touches few fixtures: the fixtures marked
// as changed, those copied ahead of the save's list, and those whose class
// the last save made; and the order of the last save's list while no fixture row
// was inserted, removed or moved since. Every other fixture is written as the
// last save wrote it. The sets and lists hold nodes of rows in the model only.

#include "KSFixtureLib/WorkspaceSaveList.h"
#include "source/WorkSpaceItems.h"
#include "util/COMPtr.h"

#include <QObject>

#include <chrono>
#include <cstddef>
#include <unordered_set>
#include <vector>

struct IFixtureClass;
class QModelIndex;
class QStandardItem;
class WorkspaceReadHandover;

class FixtureSaveRegister : public QObject {
public:
    // Follows the rows of `root`, from before the first of them comes.
    FixtureSaveRegister(QStandardItem& root, WorkspaceReadHandover& handover, QObject* parent);

    // The node of a row was marked as changed.
    void Marked(FixtureNode& node);
    // The last save's order no longer tells this one's.
    void OrderChanged();

    // A save's copies (FixtureNode::TakeCopy): the fixtures marked when it
    // begins, and those marked while it takes them, are copied by calls to
    // CopyNext while some are left. No preview is copied, nor a fixture whose
    // panel is open (its copy is taken when the list is made).
    void QueueMarked();
    bool HasToCopy() const { return !mToCopy.empty(); }
    // Takes on the copy of the next fixture until `until` has passed (one
    // piece at least): its node once the copy is whole, else null.
    FixtureNode* CopyNext(std::chrono::steady_clock::time_point until);
    // The list a save writes, made in one step at one instant from the
    // copies taken; a fixture marked since its copy began, or without one,
    // is copied now. The read must have been joined.
    lxe::WorkspaceSaveList MakeSaveList();
    // Copies given up: the next save copies again.
    void DropCopies();

    // How many fixtures the last list asked what to write (FixtureNode::ToSave).
    std::size_t LastAsked() const { return mLastAsked; }

private:
    struct Entry {
        // Null for a class of the file whose node is not built.
        FixtureNode* node;
        // What the last save wrote; null when its class was being made.
        COMPtr<IFixtureClass> saved;
        bool temporary;
    };
    using NodeSet = std::unordered_set<FixtureNode*>;

    void Inserted(QModelIndex const& parent, int first, int last);
    void Removing(QModelIndex const& parent, int first, int last);
    lxe::WorkspaceSaveList FromKeptOrder();
    lxe::WorkspaceSaveList FromEveryRow();
    // Marked or copied: what it writes is asked of the node.
    bool IsAsked(FixtureNode* node) const;
    // Those still marked stay in the set, and only those.
    void PruneMarked();
    // Appends what the node's row writes, and keeps it in its entry: a node
    // asked, or one without a class saved, tells it (FixtureNode::ToSave).
    void Add(Entry& entry, bool asked, lxe::WorkspaceSaveList& fixtures);

    QStandardItem& mRoot;
    WorkspaceReadHandover& mHandover;
    NodeSet mMarked;
    // From QueueMarked until the list is made.
    bool mCopying = false;
    std::vector<FixtureNode*> mToCopy;
    // Sorted when the list is made, by std::less: the order of unrelated pointers.
    std::vector<FixtureNode*> mCopied;
    std::vector<Entry> mOrder;
    bool mOrderKept = false;
    std::size_t mLastAsked = 0;
};
