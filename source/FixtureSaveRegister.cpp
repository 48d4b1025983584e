#include "source/FixtureSaveRegister.h"

#include "source/WorkSpaceItems.h"
#include "source/WorkspaceReadHandover.h"
#include "sys/OffMainHeap.h"

#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>
#include <exception>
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

void FixtureSaveRegister::Marked(FixtureNode& node)
{
    mMarked.insert(&node);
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
        if (node->IsMarkedChanged() || node->IsSavePrepared())
            mMarked.insert(node);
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
    if (mToPrepare.empty() && mPrepared.empty())
        return;
    NodeSet going;
    for (int row = first; row <= last; ++row)
        going.insert(static_cast<FixtureNode*>(mRoot.child(row)));
    for (std::vector<FixtureNode*>* nodes : {&mToPrepare, &mPrepared}) {
        const auto gone = [&going](FixtureNode* node) { return going.count(node) != 0; };
        nodes->erase(std::remove_if(nodes->begin(), nodes->end(), gone), nodes->end());
    }
}

// The vectors keep their room from save to save: the window's large
// allocations after a save would search the blocks its threads freed.
void FixtureSaveRegister::BeginPreparing()
{
    mToPrepare.assign(mMarked.begin(), mMarked.end());
    mPrepared.clear();
    mPrepared.reserve(mToPrepare.size());
}

int FixtureSaveRegister::PrepareNext(std::chrono::steady_clock::time_point until)
{
    // Bounds the list handed over; the copying ends at `until` anyway.
    constexpr std::size_t kMostAtOnce = 1024;
    std::vector<FixtureNode*>& nodes = mSliceNodes;
    nodes.clear();
    while (!mToPrepare.empty() && nodes.size() < kMostAtOnce) {
        FixtureNode* node = mToPrepare.back();
        mToPrepare.pop_back();
        // A preview is not saved; a fixture whose panel is open is looked at
        // when the list is made, whatever it prepared.
        if (!node->IsTemporary() && !node->HasPanel())
            nodes.push_back(node);
    }
    if (nodes.empty())
        return 0;
    std::vector<FixtureNode::SaveCopy>& copies = mSliceCopies;
    copies.clear();
    copies.resize(nodes.size());
    std::size_t taken = 0;
    bool failed = false;
    sys::RunOffMainHeap([&nodes, &copies, &taken, &failed, until] {
        try {
            do {
                copies[taken] = nodes[taken]->TakeSaveCopy();
                ++taken;
            } while (taken < nodes.size() && std::chrono::steady_clock::now() < until);
        } catch (std::exception const&) {
            // Out of memory: those not taken stay marked, and the list takes them.
            failed = true;
        }
    });
    for (std::size_t at = 0; at < taken; ++at) {
        nodes[at]->PrepareSave(std::move(copies[at]));
        mPrepared.push_back(nodes[at]);
    }
    if (!failed)
        mToPrepare.insert(mToPrepare.end(), nodes.begin() + std::ptrdiff_t(taken), nodes.end());
    return int(taken);
}

void FixtureSaveRegister::DropPrepared()
{
    mToPrepare.clear();
    for (FixtureNode* node : mPrepared)
        node->DropPreparedSave();
    mPrepared.clear();
}

lxe::WorkspaceSaveList FixtureSaveRegister::TakeSaveList()
{
    mToPrepare.clear();
    std::sort(mPrepared.begin(), mPrepared.end(), std::less<>());
    mLastAsked = 0;
    lxe::WorkspaceSaveList fixtures = mOrderKept ? FromKeptOrder() : FromEveryRow();
    KeepMarked();
    mPrepared.clear();
    return fixtures;
}

bool FixtureSaveRegister::IsAsked(FixtureNode* node) const
{
    return mMarked.count(node) != 0 || std::binary_search(mPrepared.begin(), mPrepared.end(), node, std::less<>());
}

// Those with a panel open stay marked, and a preview until it is kept.
void FixtureSaveRegister::KeepMarked()
{
    for (auto it = mMarked.begin(); it != mMarked.end();)
        it = (*it)->IsMarkedChanged() ? std::next(it) : mMarked.erase(it);
    for (FixtureNode* node : mPrepared)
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
