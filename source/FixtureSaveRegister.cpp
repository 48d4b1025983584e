#include "source/FixtureSaveRegister.h"

#include "source/WorkSpaceItems.h"
#include "source/WorkspaceReadHandover.h"

#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

FixtureSaveRegister::FixtureSaveRegister(QStandardItem& root, WorkspaceReadHandover& handover,
                                         QObject* parent)
    : QObject(parent), mRoot(root), mHandover(handover)
{
    QStandardItemModel* model = root.model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &FixtureSaveRegister::Inserted);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &FixtureSaveRegister::Removing);
    connect(model, &QAbstractItemModel::rowsMoved, this, &FixtureSaveRegister::OrderChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, &FixtureSaveRegister::OrderChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &FixtureSaveRegister::OrderChanged);
}

// One marked while the copies are taken is copied (anew) among them.
void FixtureSaveRegister::Marked(FixtureNode& node)
{
    mMarked.insert(&node);
    if (mCopying)
        mToCopy.push_back(&node);
}

void FixtureSaveRegister::OrderChanged()
{
    mOrderKept = false;
    // The classes of rows gone go with their nodes.
    mOrder.clear();
}

void FixtureSaveRegister::Inserted(QModelIndex const& parent, int first, int last)
{
    if (parent != mRoot.index())
        return;
    OrderChanged();
    for (int row = first; row <= last; ++row) {
        // Every row of the root is a fixture's by construction.
        auto* node = static_cast<FixtureNode*>(mRoot.child(row));
        if (node->IsMarkedChanged() || node->HasCopy())
            Marked(*node);
    }
}

// Before the nodes go: a node made later may take a freed one's address.
void FixtureSaveRegister::Removing(QModelIndex const& parent, int first, int last)
{
    if (parent != mRoot.index())
        return;
    OrderChanged();
    for (int row = first; row <= last; ++row)
        mMarked.erase(static_cast<FixtureNode*>(mRoot.child(row)));
    if (mToCopy.empty() && mCopied.empty())
        return;
    NodeSet going;
    for (int row = first; row <= last; ++row)
        going.insert(static_cast<FixtureNode*>(mRoot.child(row)));
    for (std::vector<FixtureNode*>* nodes : {&mToCopy, &mCopied}) {
        const auto gone = [&going](FixtureNode* node) { return going.count(node) != 0; };
        nodes->erase(std::remove_if(nodes->begin(), nodes->end(), gone), nodes->end());
    }
}

// The vectors keep their room from save to save: the window's large
// allocations after a save would search the blocks the save freed.
void FixtureSaveRegister::QueueMarked()
{
    mCopying = true;
    mToCopy.assign(mMarked.begin(), mMarked.end());
    mCopied.clear();
    mCopied.reserve(mToCopy.size());
}

FixtureNode* FixtureSaveRegister::CopyNext(std::chrono::steady_clock::time_point until)
{
    FixtureNode* node = mToCopy.back();
    if (node->IsTemporary() || node->HasPanel()) {
        mToCopy.pop_back();
        return nullptr;
    }
    if (!node->TakeCopy(until))
        return nullptr;
    mToCopy.pop_back();
    mCopied.push_back(node);
    return node;
}

void FixtureSaveRegister::DropCopies()
{
    mCopying = false;
    mToCopy.clear();
    for (FixtureNode* node : mCopied)
        node->DropCopy();
    mCopied.clear();
}

lxe::WorkspaceSaveList FixtureSaveRegister::MakeSaveList()
{
    mCopying = false;
    // One whose copy was begun is looked at with the marked ones.
    for (FixtureNode* node : mToCopy)
        if (node->HasCopy())
            mCopied.push_back(node);
    mToCopy.clear();
    std::sort(mCopied.begin(), mCopied.end(), std::less<>());
    mLastAsked = 0;
    lxe::WorkspaceSaveList fixtures = mOrderKept ? FromKeptOrder() : FromEveryRow();
    PruneMarked();
    mCopied.clear();
    return fixtures;
}

bool FixtureSaveRegister::IsAsked(FixtureNode* node) const
{
    return mMarked.count(node) != 0 || std::binary_search(mCopied.begin(), mCopied.end(), node, std::less<>());
}

// Those with a panel open stay marked, and a preview until it is kept.
void FixtureSaveRegister::PruneMarked()
{
    for (auto it = mMarked.begin(); it != mMarked.end();)
        it = (*it)->IsMarkedChanged() ? std::next(it) : mMarked.erase(it);
    for (FixtureNode* node : mCopied)
        if (node->IsMarkedChanged())
            mMarked.insert(node);
}

lxe::WorkspaceSaveList FixtureSaveRegister::FromKeptOrder()
{
    lxe::WorkspaceSaveList fixtures;
    fixtures.reserve(mOrder.size());
    for (Entry& entry : mOrder) {
        if (entry.node == nullptr) {
            fixtures.push_back({entry.saved, nullptr});
            continue;
        }
        // Without a class saved the last save made it: the node holds it now.
        const bool asked = IsAsked(entry.node);
        if (asked || !entry.saved)
            Add(entry, asked, fixtures);
        else if (!entry.temporary)
            fixtures.push_back({entry.saved, nullptr});
    }
    return fixtures;
}

// The file's fixtures in its order, shown or not (those not shown are
// unchanged since the read), then the ones added since.
lxe::WorkspaceSaveList FixtureSaveRegister::FromEveryRow()
{
    lxe::WorkspaceSaveList fixtures;
    mOrder.clear();
    const auto addRow = [&](int row) {
        mOrder.push_back({static_cast<FixtureNode*>(mRoot.child(row)), COMPtr<IFixtureClass>(), false});
        Add(mOrder.back(), IsAsked(mOrder.back().node), fixtures);
    };
    mHandover.ForEachInFileOrder(
        [&](IFixtureClass* read) {
            mOrder.push_back({nullptr, COMPtr<IFixtureClass>(read), false});
            fixtures.push_back({mOrder.back().saved, nullptr});
        },
        addRow);
    for (int row = mHandover.FileRowCount(); row < mRoot.rowCount(); ++row)
        addRow(row);
    mOrderKept = !mHandover.IsReading();
    return fixtures;
}

void FixtureSaveRegister::Add(Entry& entry, bool asked, lxe::WorkspaceSaveList& fixtures)
{
    FixtureNode& node = *entry.node;
    entry.temporary = node.IsTemporary();
    if (entry.temporary)
        return;
    lxe::FixtureToSave fixture{COMPtr<IFixtureClass>(node.GetSavedClass()), nullptr};
    if (asked || !fixture.mClass) {
        ++mLastAsked;
        fixture = node.ToSave();
    }
    entry.saved = fixture.mClass;
    fixtures.push_back(std::move(fixture));
}
