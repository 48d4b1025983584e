#pragma once

// The workspace: TreeWorkSpaceModel holds one FixtureNode per workspace
// fixture under its "Fixtures" item, loads them from the application library
// when created (through its read hand-over, while the window shows) and saves
// them back on request; WorkspaceTree shows them and takes dropped fixture
// files and fixtures dragged from the library panel. No GUID is in the
// workspace twice: an add is decided against the whole workspace file, also
// while it is still read.

#include "KSFixtureLib/WorkspaceSaveList.h"
#include "source/FixtureFileLoader.h"
#include "source/WorkspaceReadHandover.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStandardItemModel>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include <vector>

struct IFixtureClass;
class ChildlessFixtureRows;
class FixtureSaveRegister;
class FixtureNode;
class QItemSelectionModel;
class QMimeData;
class QLabel;
class QProgressBar;
class QPushButton;

namespace sys {
class ClassId;
}

namespace lxe {
class KSFixtureLib;
}

// The dropped local files, each once: read by their content as File > Open
// Fixture reads them, whatever their names.
std::vector<QString> ReadMimeDataFileList(QMimeData const* data);

// What became of a fixture, or a fixture file, handed to the workspace;
// kReadStopped: the user stopped the wait for the rest of the workspace
// file, which had to decide, and nothing was added; kReading: a large file
// (or one behind it) is read off the window's thread, and what became of it
// is told through DropReport when it comes.
enum class FileInsert { kAdded, kAlreadyOpen, kUnreadable, kReadStopped, kReading };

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
    // some, and builds them when the view expands it. A fixture row answers
    // without its node: the tree's layout asks every one.
    bool hasChildren(QModelIndex const& parent = QModelIndex()) const override;
    bool canFetchMore(QModelIndex const& parent) const override;
    void fetchMore(QModelIndex const& parent) override;

    // The new node, or null when the class cannot be shown.
    FixtureNode* AddWsEntryAndSelect(IFixtureClass* fixtureClass, QItemSelectionModel* selection,
                                     bool temporary);
    // The same with its editable copy made ahead; made now when it was not.
    FixtureNode* AddWsEntryAndSelect(EditableFixture made, QItemSelectionModel* selection, bool temporary);
    // What a save of the whole workspace writes (WorkspaceSaving), made at
    // one instant: a read under way is joined, as an ending does (a user's
    // save waits for it with the box first). Classes are made anew only for
    // fixtures changed since the last save, on the save's worker, from the
    // copies the register took ahead where it could.
    lxe::WorkspaceSaveList MakeSaveList();
    FixtureSaveRegister& GetSaveRegister() const { return *mSaveRegister; }
    // A fixture already in the workspace is selected instead of added twice.
    // A file whose first bytes or size show it can be no fixture to read is
    // refused at once. `reason` gets why a file is unreadable.
    FileInsert insertFixture(QString const& path, QItemSelectionModel* selection,
                             FixtureNode** shown = nullptr, QString* reason = nullptr);
    // Adds the class, or selects the workspace's node of its GUID: no GUID is
    // in the workspace twice. While the file is read, an add for good of a
    // GUID not read yet waits for the rest of it (WaitForReadWithBox); a
    // preview does not, and gives way to the file's node when it comes.
    // `shown` gets the node added or selected.
    FileInsert AddOrSelect(IFixtureClass* fixtureClass, QItemSelectionModel* selection, bool temporary,
                           FixtureNode** shown = nullptr);
    // The same with its editable copy made ahead; made when it is added.
    FileInsert AddOrSelect(EditableFixture made, QItemSelectionModel* selection, bool temporary,
                           FixtureNode** shown = nullptr);
    // Every fixture's node: the read is joined and the nodes still to come
    // are built first.
    std::vector<FixtureNode*> GetFixtureNodes();
    // The nodes built so far; the others are built with the current state.
    std::vector<FixtureNode*> GetBuiltFixtureNodes() const;
    // The names of the fixtures read or added so far, built or not.
    QStringList GetFixtureNames() const;
    // The workspace's node of the GUID; a temporary one is not part of the
    // workspace. One read but not shown yet is built at once, alone.
    FixtureNode* FindFixtureNode(sys::ClassId const& guid);
    bool IsReading() const;
    // The fixture files read off the window's thread, for their progress.
    FixtureFileLoader const& FileReads() const { return *mLoader; }
    void CancelFileRead(quint64 serial) { mLoader->Cancel(serial); }
    // An ending's: the file read under way stops at once and adds nothing,
    // and no file is read after it. Nobody waits for it to let go of what it
    // built (FileReadStillEnding).
    void StopFileReads();
    bool FileReadStillEnding() const;
    // What the status bar says of a file given to be read: it names the file read now.
    QString ReadingText(QString const& path) const;
    // The read and the fill; its two waits are the user's and an ending's.
    WorkspaceReadHandover& Handover() const { return *mHandover; }
    // The window over which the user's wait shows its box.
    void SetWaitParent(QWidget* parent) { mWaitParent = parent; }
    QStandardItem* GetRootItem() const { return mRoot; }

signals:
    // What a drop, or a file read off the window's thread, came to, for the message log.
    void DropReport(QString const& text, bool isError);
    // The last fixture a drop added or found in the workspace.
    void DropLanded(QModelIndex const& node);
    // As the hand-over's signals of the same names.
    void PreviewLeaving();
    void PreviewArrived(QModelIndex const& preview, QModelIndex const& arrived);
    void ReadAdvanced();
    void ReadEnded();
    // A file or record was given to be read off the window's thread.
    void FileReadQueued();

private:
    // The reason, when given, is why the file did not read.
    void ReportDroppedFile(QString const& path, FileInsert outcome, QString const& reason = QString());
    // A file or dragged record read off the window's thread has come.
    void TakeRead(FixtureFileLoader::Read& read);
    // PreviewLeaving, when the last row is a temporary fixture.
    void LeavePreview();
    FixtureNode* DropClass(EditableFixture made);
    // What dropMimeData does, once no drag holds the pointer.
    void DropNow(std::vector<QString> const& paths, QByteArray const& dragged);
    FixtureNode* MakeNode(EditableFixture made, bool temporary);

    lxe::KSFixtureLib& mLibrary;
    QStandardItem* mRoot;
    WorkspaceReadHandover* mHandover;
    FixtureFileLoader* mLoader;
    ChildlessFixtureRows* mChildlessRows;
    FixtureSaveRegister* mSaveRegister;
    QPointer<QWidget> mWaitParent;
    // The last fixture the files read off the window's thread added or found,
    // to be selected once the last of them came.
    QPersistentModelIndex mLanded;
};

class WorkspaceTree : public QTreeView {
    Q_OBJECT

public:
    WorkspaceTree(QWidget* parent, lxe::KSFixtureLib& library);
    ~WorkspaceTree() override;

    // `reason` gets why a file is unreadable.
    FileInsert insertFixture(QString const& path, QString* reason = nullptr);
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
    // The user's wait for the rest of the workspace file: true once it is
    // read whole; after a short wait a box shows the progress, and false
    // tells that the user stopped the wait.
    bool WaitForReadWithBox();

    TreeWorkSpaceModel* mModel;

signals:
    void StructureChanging();
    void StructureChanged();
    void Refused(QString const& reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void updateGeometries() override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void RevealSelection();
    // Builds every node below the index that is still to be built.
    void FetchAll(QModelIndex const& parent);
    void SelectDropped(QModelIndex const& node);
    void SelectArrived(QModelIndex const& preview, QModelIndex const& arrived);
    // Every row is a line of text in one font, upright or italic: where
    // both are of one height, the tree measures the first row for all.
    void UniformRowsWhereTheyAre();
    void ShowReadProgress();
    void ShowReadBar(bool shown);
    // The fixture file read off the window's thread, once it runs longer than
    // a moment; the bar goes when nothing is left to read.
    void ShowFileRead();
    void ShowFileName(QString const& name, int waiting);
    void CancelFileRead();
    void PlaceReadProgress();
    // Rows inserted above what the user sees keep it in its place: the
    // selected row where it shows, else the top row.
    void TakeViewAnchor(QModelIndex const& parent, int first);
    void KeepViewAnchor();

    lxe::KSFixtureLib& mLibrary;
    // Below the rows while the workspace file is read.
    QProgressBar* mReadProgress;
    // Below it while a fixture file is read, with its Cancel.
    QWidget* mFileRead;
    QLabel* mFileName;
    QProgressBar* mFileProgress;
    QPushButton* mFileCancel;
    quint64 mFileShown = 0;
    QString mFileNameShown;
    int mFileWaitingShown = 0;
    QTimer mFileReadWatch;
    QPersistentModelIndex mAnchor;
    int mAnchorTop = 0;
};
