#pragma once

// WorkspaceRecolouring: colours the workspace's fixture rows anew once the
// cloud stores they are compared with changed (a sign-in, another server),
// in slices between events: each row costs an integrity check and two cache
// look-ups, a quarter of a second per 10,000 fixtures on the window's thread.
// Rows built later colour themselves when they are built.

#include <QObject>

class QModelIndex;
class TreeWorkSpaceModel;

class WorkspaceRecolouring : public QObject {
    Q_OBJECT

public:
    // A slice colours at most this many rows, fewer once its time is spent.
    static constexpr int kSliceRows = 200;

    WorkspaceRecolouring(TreeWorkSpaceModel& model, QObject* parent);

    // Every row there is now, from the first; a pass under way starts over.
    void Start();

private:
    bool IsRunning() const { return mNextRow < mEndRow; }
    void Slice();
    void ScheduleSlice();
    // Rows inserted or removed above the next row or the end move them.
    void RowsInserted(QModelIndex const& parent, int first, int last);
    void RowsRemoved(QModelIndex const& parent, int first, int last);

    TreeWorkSpaceModel& mModel;
    int mNextRow = 0;
    int mEndRow = 0;
    bool mSliceDue = false;
};
