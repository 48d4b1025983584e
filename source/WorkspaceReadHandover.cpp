#include "source/WorkspaceReadHandover.h"

#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "source/FeQtText.h"
#include "source/NextSlice.h"
#include "source/WaitBox.h"
#include "source/WorkSpaceItems.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QStandardItem>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace {

// A slice, its nodes' building and the layout of every row that their
// insert causes: well below the tenth of a second that a user notices.
constexpr qint64 kFillSliceNs = 30'000'000;
// What a slice builds at least, however long the layout grows with the rows.
constexpr qint64 kLeastBuildNs = 5'000'000;
// A wait for the rest of the read this short shows no box.
constexpr int kQuietReadWaitMs = 200;
// How often the classes read come into the tree: each batch lays the tree
// out and paints it anew, which a batch per class would do thousands of times.
constexpr int kArrivalBatchMs = 50;
// How often a held class looks whether its preview's dialog has closed.
constexpr int kHeldRetryMs = 50;

} // namespace

WorkspaceReadHandover::WorkspaceReadHandover(lxe::KSFixtureLib& library, QStandardItem& root, QObject* parent)
    : QObject(parent), mLibrary(library), mRoot(root)
{
    connect(root.model(),
            &QAbstractItemModel::rowsAboutToBeRemoved,
            this,
            &WorkspaceReadHandover::ForgetRemovedRows);
    // A lossy read keeps a backup of the file (the library's store sees to it).
    mLibrary.StartRead();
    connect(&mArrivals, &QTimer::timeout, this, &WorkspaceReadHandover::TakeArrivals);
    mArrivals.start(kArrivalBatchMs);
    mHeldRetry.setSingleShot(true);
    connect(&mHeldRetry, &QTimer::timeout, this, &WorkspaceReadHandover::SettleHeld);
}

WorkspaceReadHandover::~WorkspaceReadHandover()
{
    mLibrary.StopRead();
}

bool WorkspaceReadHandover::IsReading() const
{
    return mLibrary.IsReading();
}

int WorkspaceReadHandover::ReadDone() const
{
    return static_cast<int>(std::min<std::uint32_t>(mLibrary.GetReadDone(), INT_MAX));
}

int WorkspaceReadHandover::ReadDeclared() const
{
    return static_cast<int>(std::min<std::uint32_t>(mLibrary.GetReadDeclared(), INT_MAX));
}

struct WorkspaceReadHandover::BuiltNode {
    std::size_t entry;
    std::unique_ptr<FixtureNode> node;
};

std::unique_ptr<FixtureNode> WorkspaceReadHandover::MakeNode(IFixtureClass* fixtureClass)
{
    if (fixtureClass == nullptr)
        return nullptr;
    try {
        auto node = std::make_unique<FixtureNode>(fixtureClass, mLibrary, false);
        // The file holds the class as read, and the document is as its nodes
        // show it (unnamed cells named): a save copies its record while the
        // fixture stays as it is.
        node->MarkSaved();
        return node;
    } catch (...) {
        return nullptr;
    }
}

// ---- the waits

bool WorkspaceReadHandover::WaitWithBox(QWidget* parent)
{
    if (!IsReading())
        return true;
    {
        // The keys and clicks of a short wait wait too, rather than start something else.
        QEventLoop quiet;
        connect(this, &WorkspaceReadHandover::ReadEnded, &quiet, &QEventLoop::quit);
        QTimer::singleShot(kQuietReadWaitMs, &quiet, &QEventLoop::quit);
        quiet.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!IsReading())
        return true;
    // Closed meanwhile (the session ends): no box is shown for a window gone.
    if (parent == nullptr || !parent->window()->isVisible())
        return false;
    QProgressDialog box(tr("The workspace is still being read; this goes on once it is read whole."),
                        tr("Cancel"),
                        0,
                        std::max(ReadDeclared(), 1),
                        parent);
    SetUpWaitBox(box, tr("Reading the Workspace"));
    // Once Cancel (or an ending) closed the box, the end of the read changes its answer no more.
    connect(this, &WorkspaceReadHandover::ReadEnded, &box, [&box] {
        if (box.isVisible())
            box.accept();
    });
    connect(this, &WorkspaceReadHandover::ReadAdvanced, &box, [this, &box] {
        box.setMaximum(std::max(ReadDeclared(), 1));
        box.setValue(ReadDone());
    });
    // Showing the box can turn the event loop (setValue shows it): a read
    // that ended there was announced before exec, which would then wait on.
    box.setValue(ReadDone());
    if (!IsReading())
        return true;
    // The box's answer, not the read's state: a Cancel pressed as the end
    // of the read comes in is the user's answer all the same.
    return box.exec() == QDialog::Accepted;
}

void WorkspaceReadHandover::JoinRead()
{
    if (!mLibrary.IsReading())
        return;
    mLibrary.WaitForRead();
    for (COMPtr<IFixtureClass>& fixtureClass : mLibrary.TakeRead())
        Receive(std::move(fixtureClass));
    mEndUnannounced = true;
}

// ---- taking and settling the classes read

void WorkspaceReadHandover::TakeArrivals()
{
    const bool reading = mLibrary.IsReading();
    for (COMPtr<IFixtureClass>& fixtureClass : mLibrary.TakeRead()) {
        const std::size_t received = mPending.size();
        Receive(std::move(fixtureClass));
        // One of the fixtures added meanwhile is settled at once, where the user sees it.
        if (mPending.size() > received && AddedNodeOf(lxe::ClassIdOf(mPending.back().Get())) != nullptr)
            BuildEntry(received);
    }
    if (!reading && !mEndUnannounced)
        return;
    emit ReadAdvanced();
    if (!mLibrary.IsReading()) {
        mEndUnannounced = false;
        mArrivals.stop();
        emit ReadEnded();
    }
    ScheduleSlice();
    EndFillWhenDone();
}

void WorkspaceReadHandover::Receive(COMPtr<IFixtureClass> fixtureClass)
{
    // As after the read, a fixture deleted is gone: its file copy comes no more.
    if (std::find(mDeleted.begin(), mDeleted.end(), lxe::ClassIdOf(fixtureClass.Get())) == mDeleted.end())
        mPending.push_back(std::move(fixtureClass));
}

FixtureNode* WorkspaceReadHandover::AddedNodeOf(sys::ClassId const& guid) const
{
    for (int row = FileRowCount(); row < mRoot.rowCount(); ++row) {
        auto* node = dynamic_cast<FixtureNode*>(mRoot.child(row));
        if (node != nullptr && node->ReadEditFixture().mGuid == guid)
            return node;
    }
    return nullptr;
}

// A fixture added while the file was read may be one of it. A preview gives
// way to the workspace's own node, as it would have been selected instead;
// one the user made part of the workspace (a preview edited, also by the
// value committed here) is the fixture from then on, and the file's class goes.
FixtureNode* WorkspaceReadHandover::BuildEntry(std::size_t entry)
{
    FixtureNode* added = AddedNodeOf(lxe::ClassIdOf(mPending[entry].Get()));
    if (added != nullptr && added->IsTemporary()) {
        if (mArrivalHold && mArrivalHold()) {
            Hold(entry);
            return nullptr;
        }
        emit PreviewLeaving();
    }
    if (added != nullptr && !added->IsTemporary()) {
        mPending[entry] = COMPtr<IFixtureClass>();
        return added;
    }
    const COMPtr<IFixtureClass> fixtureClass = std::move(mPending[entry]);
    std::unique_ptr<FixtureNode> made = MakeNode(fixtureClass.Get());
    if (!made)
        return nullptr;
    FixtureNode* node = made.get();
    Batch one;
    one.push_back({entry, std::move(made)});
    InsertBatch(one);
    if (added != nullptr) {
        emit PreviewArrived(added->index(), node->index());
        mRoot.removeRow(added->row());
    }
    return node;
}

void WorkspaceReadHandover::InsertBatch(Batch& batch)
{
    for (std::size_t first = 0; first < batch.size();) {
        const auto place = std::lower_bound(mFilledRows.begin(), mFilledRows.end(), batch[first].entry);
        const int row = static_cast<int>(place - mFilledRows.begin());
        // The run ends at a node of the file built ahead of the fill.
        std::size_t end = first + 1;
        while (end < batch.size() && (place == mFilledRows.end() || batch[end].entry < *place))
            ++end;
        std::vector<std::size_t> entries;
        QList<QStandardItem*> rows;
        for (std::size_t index = first; index < end; ++index) {
            entries.push_back(batch[index].entry);
            rows.append(batch[index].node.get());
        }
        mFilledRows.insert(place, entries.begin(), entries.end());
        // The model owns them from here.
        for (std::size_t index = first; index < end; ++index)
            batch[index].node.release();
        mRoot.insertRows(row, rows);
        first = end;
    }
    batch.clear();
}

void WorkspaceReadHandover::Hold(std::size_t entry)
{
    if (std::find(mHeld.begin(), mHeld.end(), entry) == mHeld.end())
        mHeld.push_back(entry);
    mHeldRetry.start(kHeldRetryMs);
}

void WorkspaceReadHandover::SettleHeld()
{
    const std::vector<std::size_t> held = std::exchange(mHeld, {});
    for (std::size_t entry : held)
        if (entry < mPending.size() && mPending[entry].IsValid())
            BuildEntry(entry);
    EndFillWhenDone();
}

void WorkspaceReadHandover::BuildNext(Batch& batch)
{
    const std::size_t entry = mNextPending++;
    if (!mPending[entry].IsValid() || std::find(mHeld.begin(), mHeld.end(), entry) != mHeld.end())
        return;
    if (AddedNodeOf(lxe::ClassIdOf(mPending[entry].Get())) != nullptr) {
        InsertBatch(batch);
        BuildEntry(entry);
        return;
    }
    const COMPtr<IFixtureClass> fixtureClass = std::move(mPending[entry]);
    if (std::unique_ptr<FixtureNode> node = MakeNode(fixtureClass.Get()))
        batch.push_back({entry, std::move(node)});
}

FixtureNode* WorkspaceReadHandover::BuildNodeOf(sys::ClassId const& guid)
{
    for (std::size_t entry = 0; entry < mPending.size(); ++entry)
        if (mPending[entry].IsValid() && lxe::ClassIdOf(mPending[entry].Get()) == guid)
            return BuildEntry(entry);
    return nullptr;
}

void WorkspaceReadHandover::AppendPendingNames(QStringList& names) const
{
    for (COMPtr<IFixtureClass> const& fixtureClass : mPending)
        if (fixtureClass.IsValid())
            names << Fe::ToQString(lxe::LightNameOf(fixtureClass.Get()));
}

void WorkspaceReadHandover::ForEachInFileOrder(std::function<void(IFixtureClass*)> const& saveClass,
                                               std::function<void(int)> const& saveRow)
{
    // The fixtures added while the file was read are few.
    std::vector<sys::ClassId> kept;
    for (int row = FileRowCount(); row < mRoot.rowCount(); ++row) {
        auto* node = dynamic_cast<FixtureNode*>(mRoot.child(row));
        if (node != nullptr && !node->IsTemporary())
            kept.push_back(node->ReadEditFixture().mGuid);
    }
    std::size_t filled = 0;
    for (std::size_t entry = 0; entry < mPending.size(); ++entry) {
        if (mPending[entry].IsValid()) {
            if (std::find(kept.begin(), kept.end(), lxe::ClassIdOf(mPending[entry].Get())) != kept.end())
                mPending[entry] = COMPtr<IFixtureClass>();
            else
                saveClass(mPending[entry].Get());
        } else if (filled < mFilledRows.size() && mFilledRows[filled] == entry) {
            saveRow(static_cast<int>(filled++));
        }
    }
}

void WorkspaceReadHandover::ForgetRemovedRows(QModelIndex const& parent, int first, int last)
{
    if (parent != mRoot.index())
        return;
    // A preview that goes leaves the file's copy of its GUID to come.
    for (int row = std::max(first, FileRowCount()); mLibrary.IsReading() && row <= last; ++row) {
        auto* node = dynamic_cast<FixtureNode*>(mRoot.child(row));
        if (node != nullptr && !node->IsTemporary())
            mDeleted.push_back(node->ReadEditFixture().mGuid);
    }
    if (first >= FileRowCount())
        return;
    const int end = std::min(last + 1, FileRowCount());
    mFilledRows.erase(mFilledRows.begin() + first, mFilledRows.begin() + end);
}

// ---- the fill

void WorkspaceReadHandover::FillSlice()
{
    mSliceDue = false;
    QElapsedTimer slice;
    slice.start();
    // The layout walks every row: the more rows, the less building.
    const qint64 build = mSliceBuildNs >= 0 ? mSliceBuildNs : std::max(kLeastBuildNs, kFillSliceNs - mInsertNs);
    Batch batch;
    // One node at least, however little time the slice has.
    for (bool first = true; mNextPending < mPending.size() && (first || slice.nsecsElapsed() < build); first = false)
        BuildNext(batch);
    const qint64 built = slice.nsecsElapsed();
    InsertBatch(batch);
    emit FillInserted();
    mInsertNs = slice.nsecsElapsed() - built;
    ScheduleSlice();
    EndFillWhenDone();
}

void WorkspaceReadHandover::ScheduleSlice()
{
    if (!mSlicing || mSliceDue || mNextPending == mPending.size())
        return;
    mSliceDue = true;
    ScheduleNextSlice(this, &WorkspaceReadHandover::FillSlice);
}

void WorkspaceReadHandover::FillTheRest()
{
    if (mSlicing)
        return;
    mSlicing = true;
    ScheduleSlice();
}

void WorkspaceReadHandover::FillNow()
{
    JoinRead();
    Batch batch;
    while (mNextPending < mPending.size())
        BuildNext(batch);
    InsertBatch(batch);
    EndFillWhenDone();
}

void WorkspaceReadHandover::EndFillWhenDone()
{
    if (mLibrary.IsReading() || mNextPending < mPending.size() || !mHeld.empty())
        return;
    mPending.clear();
    mNextPending = 0;
    mFilledRows.clear();
    mDeleted.clear();
}
