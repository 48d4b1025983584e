/*
 * Recolours the root's rows from mNextRow up to mEndRow in slices between events, each calling
 * CheckIntegritySetBackground on at most kSliceRows rows or for about 20 ms. The insert and remove
 * handlers move both bounds, so a pass keeps to the rows it began with. mSliceDue keeps at most
 * one slice queued.
 */
#include "source/WorkspaceRecolouring.h"

#include "source/NextSlice.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceTree.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

// Well below the tenth of a second a user notices, however large the fixtures.
constexpr qint64 kSliceNs = 20'000'000;

} // namespace

WorkspaceRecolouring::WorkspaceRecolouring(TreeWorkSpaceModel& model, QObject* parent)
    : QObject(parent), mModel(model)
{
    connect(&mModel, &QAbstractItemModel::rowsInserted, this, &WorkspaceRecolouring::RowsInserted);
    connect(&mModel, &QAbstractItemModel::rowsRemoved, this, &WorkspaceRecolouring::RowsRemoved);
}

void WorkspaceRecolouring::Start()
{
    mNextRow = 0;
    mEndRow = mModel.GetRootItem()->rowCount();
    ScheduleSlice();
}

void WorkspaceRecolouring::Slice()
{
    mSliceDue = false;
    QElapsedTimer slice;
    slice.start();
    QStandardItem const& root = *mModel.GetRootItem();
    // A row that is no FixtureNode still counts toward the slice and is passed over.
    for (int rows = 0; IsRunning() && rows < kSliceRows && slice.nsecsElapsed() < kSliceNs; ++rows)
        if (auto* node = dynamic_cast<FixtureNode*>(root.child(mNextRow++)))
            node->CheckIntegritySetBackground();
    ScheduleSlice();
}

void WorkspaceRecolouring::ScheduleSlice()
{
    if (mSliceDue || !IsRunning())
        return;
    // Cleared only when the slice runs, so later calls add no second slice.
    mSliceDue = true;
    ScheduleNextSlice(this, &WorkspaceRecolouring::Slice);
}

// A new row was coloured as it was built.
void WorkspaceRecolouring::RowsInserted(QModelIndex const& parent, int first, int last)
{
    if (parent != mModel.GetRootItem()->index())
        return;
    for (int* row : {&mNextRow, &mEndRow})
        if (first < *row)
            *row += last - first + 1;
}

void WorkspaceRecolouring::RowsRemoved(QModelIndex const& parent, int first, int last)
{
    if (parent != mModel.GetRootItem()->index())
        return;
    // Rows 5 to 9 removed with mNextRow at 7: min(9, 6) - 5 + 1 = 2, so it moves back to 5.
    for (int* row : {&mNextRow, &mEndRow})
        if (first < *row)
            *row -= std::min(last, *row - 1) - first + 1;
}
