#pragma once

// WorkspaceReadHandover: brings the workspace file, read on a thread of its
// own, into the tree's model. It takes the classes read in batches, and builds
// their nodes in slices between events once the tree has painted: neither the first paint nor a fixture added meanwhile waits
// for the rest. A slice's nodes go into the model together, so the tree lays
// itself out once for them. The file's nodes go in file order above the
// fixtures added meanwhile, and each class is settled against a node of its
// GUID added before it came: a preview gives way to it, a node the user made
// part of the workspace (an edited preview) stays in its place, and one the
// user deleted from the workspace meanwhile stays deleted. The rest of
// the read is waited for in one of two ways: by the user, in a box that can be
// cancelled, or by an ending, which joins the reading thread and builds
// nothing.

#include "util/COMPtr.h"

#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

struct IFixtureClass;
class FixtureNode;
class QProgressDialog;
class QStandardItem;
class QWidget;

namespace sys {
class ClassId;
}

namespace lxe {
class KSFixtureLib;
}

class WorkspaceReadHandover : public QObject {
    Q_OBJECT

public:
    // Starts reading the workspace file; the file's nodes go under `root`.
    WorkspaceReadHandover(lxe::KSFixtureLib& library, QStandardItem& root, QObject* parent);
    // The read ends with it.
    ~WorkspaceReadHandover() override;

    bool IsReading() const;
    // Records read so far, and those the file declares (0 until known).
    int ReadDone() const;
    int ReadDeclared() const;

    // The user's wait, true once the file is read whole: the keys and clicks
    // of a short wait wait too; after a fifth of a second a box over `parent`
    // counts the records, and its Cancel gives false.
    bool WaitWithBox(QWidget* parent);
    // An ending's wait: joins the reading thread, which needs no display, and
    // takes the rest of the file's classes without building a node, moving a
    // row or running an event loop. The read's end is announced by the next
    // batch the event loop takes, if it runs again.
    void JoinRead();

    // Builds the nodes still to come in slices between events, now and as classes arrive.
    void FillTheRest();
    // Joins the read and builds every node still to come at once.
    void FillNow();
    // For tests: how long each slice of the fill builds, in place of what the
    // layout leaves of its time; zero builds one node a slice, negative
    // gives the slices back their own time.
    void SetSliceBuildNs(qint64 ns) { mSliceBuildNs = ns; }

    // The rows at the top that stand for the file's fixtures; the added ones follow.
    int FileRowCount() const { return static_cast<int>(mFilledRows.size()); }
    // The node of the GUID among the file's classes whose nodes are not built
    // yet, built now (or the node the user kept in its place); null when none.
    FixtureNode* BuildNodeOf(sys::ClassId const& guid);
    // The names of the file's classes whose nodes are not built yet.
    void AppendPendingNames(QStringList& names) const;
    // The file's fixtures in file order: `saveClass` for one whose node is not
    // built (unchanged since the read), `saveRow` for the row of one that is.
    // A class whose GUID a fixture added for good holds goes: the user's stays.
    void ForEachInFileOrder(std::function<void(IFixtureClass*)> const& saveClass,
                            std::function<void(int)> const& saveRow);
    // While it says so, a preview's own class from the file waits: the
    // preview's panel runs a dialog whose answer would have nowhere to go.
    void SetArrivalHold(std::function<bool()> holds) { mArrivalHold = std::move(holds); }

signals:
    // A temporary fixture is about to be replaced: an edit still pending in
    // its panel commits now, while its nodes are whole, and keeps it.
    void PreviewLeaving();
    // The workspace's own node of a fixture shown as a preview has come; the
    // preview goes next.
    void PreviewArrived(QModelIndex const& preview, QModelIndex const& arrived);
    // Classes of the workspace file have come; ReadEnded once it is read whole.
    void ReadAdvanced();
    void ReadEnded();
    // A slice's nodes are in the model: a view lays itself out for them now,
    // inside the slice, whose cost the next one leaves room for.
    void FillInserted();

private:
    // A node the fill built, waiting to go into the model with the others of its batch.
    struct BuiltNode;
    using Batch = std::vector<BuiltNode>;

    std::unique_ptr<FixtureNode> MakeNode(IFixtureClass* fixtureClass);
    void TakeArrivals();
    // The class read joins those to come, unless the user deleted its fixture meanwhile.
    void Receive(COMPtr<IFixtureClass> fixtureClass);
    // The added node of the GUID, a preview or not; null when none.
    FixtureNode* AddedNodeOf(sys::ClassId const& guid) const;
    // Settles the entry: see BuildNodeOf. Null while it is held, or when no node can be made.
    FixtureNode* BuildEntry(std::size_t entry);
    // The node of the next entry joins the batch; one of a fixture added
    // meanwhile is settled at once (BuildEntry), after the batch so far.
    void BuildNext(Batch& batch);
    // Inserts each run of the batch's rows that stand together with one call:
    // the tree lays itself out anew after each call, walking every row.
    void InsertBatch(Batch& batch);
    void Hold(std::size_t entry);
    void SettleHeld();
    // A file's row deleted is forgotten; a fixture added for good and
    // deleted takes its GUID's records still to come with it.
    void ForgetRemovedRows(QModelIndex const& parent, int first, int last);
    // Builds as many of the nodes still to come as one slice allows.
    void FillSlice();
    void ScheduleSlice();
    // Once the file is read and every node built, the bookkeeping goes.
    void EndFillWhenDone();

    lxe::KSFixtureLib& mLibrary;
    QStandardItem& mRoot;
    // The classes read, in file order; an entry is emptied once its node is built.
    std::vector<COMPtr<IFixtureClass>> mPending;
    // The entries before it are built or held.
    std::size_t mNextPending = 0;
    // Entries whose preview's panel runs a dialog; they wait for it.
    std::vector<std::size_t> mHeld;
    // The entry whose node stands in each of the first rows, ascending; the
    // fixtures added while the workspace fills stand below them.
    std::vector<std::size_t> mFilledRows;
    // The GUIDs of fixtures added for good and deleted while the file is read.
    std::vector<sys::ClassId> mDeleted;
    // What the last slice's insert cost, with the layout it caused.
    qint64 mInsertNs = 0;
    qint64 mSliceBuildNs = -1;
    bool mSlicing = false;
    bool mSliceDue = false;
    // The read has ended, and no batch has said so yet.
    bool mEndUnannounced = false;
    // Takes the classes read while the file is read.
    QTimer mArrivals;
    QTimer mHeldRetry;
    std::function<bool()> mArrivalHold;
};
