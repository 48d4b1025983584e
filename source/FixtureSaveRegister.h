#pragma once

// FixtureSaveRegister: what a workspace save must look at, kept between saves
// so that a save with few changes touches few fixtures: the fixtures marked
// as changed, those prepared ahead of the save, and those whose class the
// last save made; and the order of the last save's list while no fixture row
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

    // A save's preparation: the fixtures marked when it begins are prepared
    // by calls to PrepareNext while some are left, each until `until` has
    // passed (one at least), which tell how many they prepared. Their
    // copies, and the makers holding them, are taken off the window's heap
    // (sys::RunOffMainHeap) while the window's thread waits: the save's
    // thread lets them go, and memory of the window's heap freed there in
    // the millions would leave it to sort them on its next allocations.
    void BeginPreparing();
    bool HasToPrepare() const { return !mToPrepare.empty(); }
    int PrepareNext(std::chrono::steady_clock::time_point until);
    // The list a save writes, made in one step at one instant from what the
    // fixtures prepared; one marked since it prepared, or not prepared, is
    // prepared now. The read must have been joined.
    lxe::WorkspaceSaveList TakeSaveList();
    // A preparation given up: the next save prepares again.
    void DropPrepared();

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
    // Marked or prepared: what it writes is asked of the node.
    bool IsAsked(FixtureNode* node) const;
    void KeepMarked();
    // Appends what the node's row writes, and keeps it in its entry: a node
    // asked, or one without a class saved, tells it (FixtureNode::ToSave).
    void Add(Entry& entry, bool asked, lxe::WorkspaceSaveList& fixtures);

    QStandardItem& mRoot;
    WorkspaceReadHandover& mHandover;
    NodeSet mMarked;
    std::vector<FixtureNode*> mToPrepare;
    // Sorted when the list is made, by std::less: the order of unrelated pointers.
    std::vector<FixtureNode*> mPrepared;
    std::vector<FixtureNode*> mSliceNodes;
    std::vector<FixtureNode::SaveCopy> mSliceCopies;
    std::vector<Entry> mOrder;
    bool mOrderKept = false;
    std::size_t mLastAsked = 0;
};
