#pragma once

// The workspace: TreeWorkSpaceModel holds one FixtureNode per workspace
// fixture under its "Fixtures" item, loads them from the application library
// when created and saves them back on request; WorkspaceTree shows them and
// takes dropped fixture files and fixtures dragged from the library panel.
// A realistic fixture's node with its mode, cell and attribute nodes takes a
// third of a millisecond to build: beyond the first forty, the nodes of a
// large workspace are built in slices between events once the tree has
// painted, so the window's first paint waits for none of them.

#include "util/COMPtr.h"

#include <QStandardItemModel>
#include <QTreeView>

#include <vector>

struct IFixtureClass;
class FixtureNode;
class QItemSelectionModel;
class QMimeData;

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
    explicit TreeWorkSpaceModel(lxe::KSFixtureLib& library);

    bool canDropMimeData(QMimeData const* data, Qt::DropAction action, int row, int column,
                         QModelIndex const& parent) const override;
    bool dropMimeData(QMimeData const* data, Qt::DropAction action, int row, int column,
                      QModelIndex const& parent) override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    Qt::DropActions supportedDropActions() const override;

    // The new node, or null when the class cannot be shown.
    FixtureNode* AddWsEntryAndSelect(IFixtureClass* fixtureClass, QItemSelectionModel* selection,
                                     bool temporary);
    // False when the library could not write the workspace file.
    bool writeData();
    // A fixture already in the workspace is selected instead of added twice.
    FileInsert insertFixture(QString const& path, QItemSelectionModel* selection,
                             FixtureNode** shown = nullptr);
    // Adds the class, or selects the workspace's node of its GUID: no GUID is
    // in the workspace twice. `shown` gets the node added or selected.
    FileInsert AddOrSelect(IFixtureClass* fixtureClass, QItemSelectionModel* selection, bool temporary,
                           FixtureNode** shown = nullptr);
    // Every fixture's node: the ones still to come are built first.
    std::vector<FixtureNode*> GetFixtureNodes();
    // The nodes built so far; the others are built with the current state.
    std::vector<FixtureNode*> GetBuiltFixtureNodes() const;
    // The workspace's node of the GUID; a temporary one is not part of the workspace.
    FixtureNode* FindFixtureNode(sys::ClassId const& guid);
    // Builds the nodes still to come in slices between events.
    void FillTheRest();
    QStandardItem* GetRootItem() const { return mRoot; }

signals:
    // What a drop could not do, or did instead, for the message log.
    void DropReport(QString const& text, bool isError);
    // The last fixture a drop added or found in the workspace.
    void DropLanded(QModelIndex const& node);
    // A temporary fixture is about to be replaced: an edit still pending in
    // its panel commits now, while its nodes are whole, and keeps it.
    void PreviewLeaving();

private:
    void ReportDroppedFile(QString const& path, FileInsert outcome);
    // PreviewLeaving, when the last row is a temporary fixture.
    void LeavePreview();
    FixtureNode* DropClass(IFixtureClass* fixtureClass);
    FixtureNode* MakeNode(IFixtureClass* fixtureClass, bool temporary);
    // Builds `count` of the pending nodes, or as many as one slice allows
    // when 0, and once the rest is being filled schedules the next slice
    // while any remain.
    void FillSlice(std::size_t count);
    void FinishFill();
    bool IsFilled() const { return mPending.empty(); }

    lxe::KSFixtureLib& mLibrary;
    QStandardItem* mRoot;
    // The workspace classes whose nodes are not built yet, from mNextPending on.
    std::vector<COMPtr<IFixtureClass>> mPending;
    std::size_t mNextPending = 0;
    bool mSlicing = false;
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

    TreeWorkSpaceModel* mModel;

signals:
    void StructureChanging();
    void StructureChanged();
    void Refused(QString const& reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void RevealSelection();
    void SelectDropped(QModelIndex const& node);

    lxe::KSFixtureLib& mLibrary;
};
