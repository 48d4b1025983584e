#pragma once

// The workspace: TreeWorkSpaceModel holds one FixtureNode per workspace
// fixture under its "Fixtures" item, loads them from the application library
// when created and saves them back on request; WorkspaceTree shows them and
// takes dropped fixture files and fixtures dragged from the library panel.
// The workspace file is read on a thread of its own, and a realistic
// fixture's node with its mode, cell and attribute nodes takes a third of a
// millisecond to build: the nodes of the classes read are built in slices
// between events once the tree has painted, so neither the first paint nor
// a fixture added meanwhile waits for the rest. Added fixtures stay below
// the workspace's, whose nodes go in above them in file order.

#include "util/COMPtr.h"

#include <QStandardItemModel>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include <vector>

struct IFixtureClass;
class FixtureNode;
class QItemSelectionModel;
class QMimeData;
class QProgressBar;

namespace sys {
class ClassId;
}

namespace lxe {
class KSFixtureLib;
}

// The dropped files whose suffix, compared with case, is "cef", "ksfix" or "json".
std::vector<QString> ReadMimeDataFileList(QMimeData const* data);

// What became of a fixture, or a fixture file, handed to the workspace.
enum class FileInsert { kAdded, kAlreadyOpen, kUnreadable };

class TreeWorkSpaceModel : public QStandardItemModel {
    Q_OBJECT

public:
    // Starts reading the workspace file.
    explicit TreeWorkSpaceModel(lxe::KSFixtureLib& library);
    ~TreeWorkSpaceModel() override;

    bool canDropMimeData(QMimeData const* data, Qt::DropAction action, int row, int column,
                         QModelIndex const& parent) const override;
    bool dropMimeData(QMimeData const* data, Qt::DropAction action, int row, int column,
                      QModelIndex const& parent) override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    Qt::DropActions supportedDropActions() const override;
    // A node whose children wait to be needed (a preview's) shows that it has
    // some, and builds them when the view expands it.
    bool hasChildren(QModelIndex const& parent = QModelIndex()) const override;
    bool canFetchMore(QModelIndex const& parent) const override;
    void fetchMore(QModelIndex const& parent) override;

    // The new node, or null when the class cannot be shown.
    FixtureNode* AddWsEntryAndSelect(IFixtureClass* fixtureClass, QItemSelectionModel* selection,
                                     bool temporary);
    // False when the library could not write the workspace file. Saves the
    // whole workspace: a read under way is waited for.
    bool writeData();
    // writeData's first step: the library's workspace store takes the
    // classes to save, made anew only for fixtures changed since the last save.
    void PrepareSave();
    // A fixture already in the workspace is selected instead of added twice.
    FileInsert insertFixture(QString const& path, QItemSelectionModel* selection,
                             FixtureNode** shown = nullptr);
    // Adds the class, or selects the workspace's node of its GUID: no GUID is
    // in the workspace twice. `shown` gets the node added or selected.
    FileInsert AddOrSelect(IFixtureClass* fixtureClass, QItemSelectionModel* selection, bool temporary,
                           FixtureNode** shown = nullptr);
    // Every fixture's node: the read is waited for and the nodes still to
    // come are built first.
    std::vector<FixtureNode*> GetFixtureNodes();
    // The nodes built so far; the others are built with the current state.
    std::vector<FixtureNode*> GetBuiltFixtureNodes() const;
    // The names of the fixtures read or added so far, built or not.
    QStringList GetFixtureNames() const;
    // The workspace's node of the GUID; a temporary one is not part of the
    // workspace. One read but not shown yet is built at once, alone.
    FixtureNode* FindFixtureNode(sys::ClassId const& guid);
    // Builds the nodes still to come in slices between events, now and as
    // classes arrive.
    void FillTheRest();
    bool IsReading() const;
    // Blocks until the workspace file is read whole, and takes its classes.
    void FinishRead();
    // Records read so far, and those the file declares (0 until known).
    int ReadDone() const;
    int ReadDeclared() const;
    QStandardItem* GetRootItem() const { return mRoot; }

signals:
    // What a drop could not do, or did instead, for the message log.
    void DropReport(QString const& text, bool isError);
    // The last fixture a drop added or found in the workspace.
    void DropLanded(QModelIndex const& node);
    // A temporary fixture is about to be replaced: an edit still pending in
    // its panel commits now, while its nodes are whole, and keeps it.
    void PreviewLeaving();
    // The workspace's own node of a fixture shown as a preview has come; the
    // preview goes next.
    void PreviewArrived(QModelIndex const& preview, QModelIndex const& arrived);
    // Classes of the workspace file have come; ReadEnded once it is read whole.
    void ReadAdvanced();
    void ReadEnded();

private:
    void ReportDroppedFile(QString const& path, FileInsert outcome);
    // PreviewLeaving, when the last row is a temporary fixture.
    void LeavePreview();
    FixtureNode* DropClass(IFixtureClass* fixtureClass);
    FixtureNode* MakeNode(IFixtureClass* fixtureClass, bool temporary);
    void TakeArrivals();
    void SettleArrival(std::size_t entry);
    FixtureNode* AddedNodeOf(sys::ClassId const& guid) const;
    // Builds the node of one read class and puts it in its place among those
    // of the classes before and after it.
    FixtureNode* BuildEntry(std::size_t entry);
    void BuildNext();
    void ForgetFilledRows(QModelIndex const& parent, int first, int last);
    // Builds as many of the nodes still to come as one slice allows.
    void FillSlice();
    void ScheduleSlice();
    void FinishFill();
    // Once the file is read and every node built, the bookkeeping goes.
    void EndFillWhenDone();

    lxe::KSFixtureLib& mLibrary;
    QStandardItem* mRoot;
    // The classes read, in file order; an entry is emptied once its node is built.
    std::vector<COMPtr<IFixtureClass>> mPending;
    // The entries before it are built.
    std::size_t mNextPending = 0;
    // The entry whose node stands in each of the first rows, ascending; the
    // fixtures added while the workspace fills stand below them.
    std::vector<std::size_t> mFilledRows;
    bool mSlicing = false;
    bool mSliceDue = false;
    // Takes the classes read while the file is read.
    QTimer mArrivals;
};

class WorkspaceTree : public QTreeView {
    Q_OBJECT

public:
    WorkspaceTree(QWidget* parent, lxe::KSFixtureLib& library);
    ~WorkspaceTree() override;

    bool writeData();
    FileInsert insertFixture(QString const& path);
    // Removes every selected row once, the highest first, so that no removal
    // shifts a row still to go.
    void deleteSelectedIndexes();
    // Removes the node's row with its children.
    void deleteNode(QStandardItem* node);
    // Tells the shown panel to go before document data it may point at is
    // deleted or moved, and to come back afterwards.
    void NotifyStructureChanging() { emit StructureChanging(); }
    void NotifyStructureChanged() { emit StructureChanged(); }
    // An action refused; the main window shows why.
    void NotifyRefused(QString const& reason) { emit Refused(reason); }
    // The keys act on the current row, the panel on the selected one: the
    // current row becomes the first selected one, or none.
    void AlignCurrentWithSelection();
    // True once the workspace is read whole; while it is read, after a short
    // wait a box shows the progress: false when the user stopped the wait.
    bool AwaitRead();

    TreeWorkSpaceModel* mModel;

signals:
    void StructureChanging();
    void StructureChanged();
    void Refused(QString const& reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void RevealSelection();
    void SelectDropped(QModelIndex const& node);
    void SelectArrived(QModelIndex const& preview, QModelIndex const& arrived);
    void ShowReadProgress();
    void PlaceReadProgress();

    lxe::KSFixtureLib& mLibrary;
    // Over the foot of the rows while the workspace file is read.
    QProgressBar* mReadProgress;
};
