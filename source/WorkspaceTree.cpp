#include "source/WorkspaceTree.h"

#include "Base/Assert.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/CefFixtureReader.h"
#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "source/FeQtText.h"
#include "source/FixtureFileReason.h"
#include "source/WaitBox.h"
#include "source/WorkSpaceItems.h"
#include "util/COMPtr.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>

using Fe::ToCafString;
using Fe::ToQString;

namespace {

constexpr char kFixtureMimeType[] = "kestravo/fixture";
// Well below the tenth of a second that a user notices.
constexpr qint64 kFillSliceMs = 30;
// A wait for the rest of the read this short shows no box.
constexpr int kQuietReadWaitMs = 200;
// How often the classes read come into the tree.
constexpr int kArrivalBatchMs = 50;

// A drop only ever copies: the source keeps its fixture whatever it proposed.
void AsCopy(QDropEvent* event)
{
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
}

} // namespace

std::vector<QString> ReadMimeDataFileList(QMimeData const* data)
{
    std::vector<QString> paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (QUrl const& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (path.isEmpty())
            continue;
        const QString suffix = QFileInfo(path).suffix();
        if (suffix == "cef" || suffix == "ksfix" || suffix == "json")
            paths.push_back(path);
    }
    return paths;
}

// ---- TreeWorkSpaceModel

TreeWorkSpaceModel::TreeWorkSpaceModel(lxe::KSFixtureLib& library)
    : mLibrary(library), mRoot(new QStandardItem(QStringLiteral("Fixtures")))
{
    invisibleRootItem()->appendRow(mRoot);
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TreeWorkSpaceModel::ForgetFilledRows);
    // A lossy read keeps a backup of the file (the library's store sees to it).
    mLibrary.StartRead();
    // Taken in batches: each slice of nodes lays the tree out and paints it
    // anew, which a slice per class would do thousands of times.
    connect(&mArrivals, &QTimer::timeout, this, &TreeWorkSpaceModel::TakeArrivals);
    mArrivals.start(kArrivalBatchMs);
}

TreeWorkSpaceModel::~TreeWorkSpaceModel()
{
    // The read ends with the model, and its rows go unwatched.
    mLibrary.StopRead();
    disconnect(this, nullptr, this, nullptr);
}

FixtureNode* TreeWorkSpaceModel::MakeNode(IFixtureClass* fixtureClass, bool temporary)
{
    if (fixtureClass == nullptr)
        return nullptr;
    try {
        return new FixtureNode(fixtureClass, mLibrary, temporary);
    } catch (...) {
        return nullptr;
    }
}

bool TreeWorkSpaceModel::IsReading() const
{
    return mLibrary.IsReading();
}

int TreeWorkSpaceModel::ReadDone() const
{
    return static_cast<int>(std::min<std::uint32_t>(mLibrary.GetReadDone(), INT_MAX));
}

int TreeWorkSpaceModel::ReadDeclared() const
{
    return static_cast<int>(std::min<std::uint32_t>(mLibrary.GetReadDeclared(), INT_MAX));
}

void TreeWorkSpaceModel::TakeArrivals()
{
    const bool reading = mLibrary.IsReading();
    for (COMPtr<IFixtureClass>& fixtureClass : mLibrary.TakeRead()) {
        mPending.push_back(std::move(fixtureClass));
        SettleArrival(mPending.size() - 1);
    }
    if (!reading)
        return;
    emit ReadAdvanced();
    if (!mLibrary.IsReading()) {
        mArrivals.stop();
        emit ReadEnded();
    }
    ScheduleSlice();
    EndFillWhenDone();
}

void TreeWorkSpaceModel::FinishRead()
{
    if (!mLibrary.IsReading())
        return;
    mLibrary.WaitForRead();
    TakeArrivals();
}

// A fixture added while the file was read may be one of it: a preview gives
// way to the workspace's own node, as it would have been selected instead;
// one added for good stays beside it.
void TreeWorkSpaceModel::SettleArrival(std::size_t entry)
{
    FixtureNode* added = AddedNodeOf(lxe::ClassIdOf(mPending[entry].Get()));
    if (added == nullptr)
        return;
    if (added->IsTemporary())
        emit PreviewLeaving();
    FixtureNode* node = BuildEntry(entry);
    if (node == nullptr)
        return;
    if (!added->IsTemporary()) {
        emit DropReport(tr("Also in the workspace file, kept beside the one added while it was read: %1")
                            .arg(node->text()),
                        false);
        return;
    }
    emit PreviewArrived(added->index(), node->index());
    mRoot->removeRow(added->row());
}

FixtureNode* TreeWorkSpaceModel::AddedNodeOf(sys::ClassId const& guid) const
{
    for (int row = static_cast<int>(mFilledRows.size()); row < mRoot->rowCount(); ++row) {
        auto* node = dynamic_cast<FixtureNode*>(mRoot->child(row));
        if (node != nullptr && node->ReadEditFixture().mGuid == guid)
            return node;
    }
    return nullptr;
}

FixtureNode* TreeWorkSpaceModel::BuildEntry(std::size_t entry)
{
    const COMPtr<IFixtureClass> fixtureClass = std::move(mPending[entry]);
    FixtureNode* node = MakeNode(fixtureClass.Get(), false);
    if (node == nullptr)
        return nullptr;
    // The file holds the class as read: a save copies its record while the
    // fixture stays as it is.
    node->KeepAsSaved();
    const auto place = std::lower_bound(mFilledRows.begin(), mFilledRows.end(), entry);
    const int row = static_cast<int>(place - mFilledRows.begin());
    mFilledRows.insert(place, entry);
    // One row at a time: Qt's list insert gives the model to the rows only,
    // not to their modes, cells and wheels.
    mRoot->insertRow(row, node);
    return node;
}

void TreeWorkSpaceModel::BuildNext()
{
    const std::size_t entry = mNextPending++;
    if (mPending[entry].IsValid())
        BuildEntry(entry);
}

void TreeWorkSpaceModel::ForgetFilledRows(QModelIndex const& parent, int first, int last)
{
    if (parent != mRoot->index() || first >= static_cast<int>(mFilledRows.size()))
        return;
    const int end = std::min(last + 1, static_cast<int>(mFilledRows.size()));
    mFilledRows.erase(mFilledRows.begin() + first, mFilledRows.begin() + end);
}

void TreeWorkSpaceModel::FillSlice()
{
    mSliceDue = false;
    QElapsedTimer slice;
    slice.start();
    while (mNextPending < mPending.size() && slice.elapsed() < kFillSliceMs)
        BuildNext();
    ScheduleSlice();
    EndFillWhenDone();
}

void TreeWorkSpaceModel::ScheduleSlice()
{
    if (!mSlicing || mSliceDue || mNextPending == mPending.size())
        return;
    mSliceDue = true;
    QTimer::singleShot(0, this, &TreeWorkSpaceModel::FillSlice);
}

void TreeWorkSpaceModel::FillTheRest()
{
    if (mSlicing)
        return;
    mSlicing = true;
    ScheduleSlice();
}

void TreeWorkSpaceModel::FinishFill()
{
    FinishRead();
    while (mNextPending < mPending.size())
        BuildNext();
    EndFillWhenDone();
}

void TreeWorkSpaceModel::EndFillWhenDone()
{
    if (mLibrary.IsReading() || mNextPending < mPending.size())
        return;
    mPending.clear();
    mNextPending = 0;
    mFilledRows.clear();
}

bool TreeWorkSpaceModel::canDropMimeData(QMimeData const* data, Qt::DropAction action, int, int,
                                         QModelIndex const&) const
{
    // A drop never takes a fixture away from where it came from.
    if (data == nullptr || action != Qt::CopyAction)
        return false;
    return !ReadMimeDataFileList(data).empty() || data->hasFormat(kFixtureMimeType);
}

bool TreeWorkSpaceModel::dropMimeData(QMimeData const* data, Qt::DropAction action, int row, int column,
                                      QModelIndex const& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Dropped fixtures are never temporary, so no later one replaces an earlier one.
    FixtureNode* landed = nullptr;
    for (QString const& path : ReadMimeDataFileList(data)) {
        FixtureNode* shown = nullptr;
        ReportDroppedFile(path, insertFixture(path, nullptr, &shown));
        if (shown != nullptr)
            landed = shown;
    }
    if (data->hasFormat(kFixtureMimeType)) {
        const QByteArray bytes = data->data(kFixtureMimeType);
        const COMPtr<lxe::FixtureClass> fixtureClass(
            lxe::FixtureClass::ReadKSFIX(reinterpret_cast<unsigned char const*>(bytes.constData()),
                                         static_cast<std::size_t>(bytes.size())));
        if (FixtureNode* shown = DropClass(fixtureClass.Get()))
            landed = shown;
    }
    if (landed != nullptr)
        emit DropLanded(landed->index());
    return true;
}

FixtureNode* TreeWorkSpaceModel::DropClass(IFixtureClass* fixtureClass)
{
    if (fixtureClass == nullptr)
        return nullptr;
    FixtureNode* shown = nullptr;
    if (AddOrSelect(fixtureClass, nullptr, false, &shown) == FileInsert::kAlreadyOpen)
        emit DropReport(tr("Already in the workspace, selected: %1").arg(shown->text()), false);
    return shown;
}

Qt::ItemFlags TreeWorkSpaceModel::flags(QModelIndex const& index) const
{
    if (!index.isValid() || index == mRoot->index())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

Qt::DropActions TreeWorkSpaceModel::supportedDropActions() const
{
    return Qt::CopyAction;
}

bool TreeWorkSpaceModel::hasChildren(QModelIndex const& parent) const
{
    auto const* node = dynamic_cast<ChildNodesOnDemand const*>(itemFromIndex(parent));
    if (node != nullptr && !node->ChildNodesBuilt())
        return node->ChildNodesPending();
    return QStandardItemModel::hasChildren(parent);
}

bool TreeWorkSpaceModel::canFetchMore(QModelIndex const& parent) const
{
    auto const* node = dynamic_cast<ChildNodesOnDemand const*>(itemFromIndex(parent));
    return node != nullptr && node->ChildNodesPending();
}

void TreeWorkSpaceModel::fetchMore(QModelIndex const& parent)
{
    if (auto* node = dynamic_cast<ChildNodesOnDemand*>(itemFromIndex(parent)))
        node->EnsureChildNodes();
}

FixtureNode* TreeWorkSpaceModel::AddWsEntryAndSelect(IFixtureClass* fixtureClass,
                                                     QItemSelectionModel* selection, bool temporary)
{
    // A new node goes last, below the workspace's still to come, where a
    // temporary one is replaced.
    FixtureNode* node = MakeNode(fixtureClass, temporary);
    if (node == nullptr)
        return nullptr;
    const int last = mRoot->rowCount() - 1;
    if (last >= 0) {
        auto* lastNode = dynamic_cast<FixtureNode*>(mRoot->child(last));
        if (lastNode != nullptr && lastNode->IsTemporary())
            emit PreviewLeaving();
        if (lastNode != nullptr && lastNode->IsTemporary())
            mRoot->removeRow(last);
    }
    mRoot->appendRow(node);
    // The keys act on the current index: it moves with the selection.
    if (selection != nullptr)
        selection->setCurrentIndex(node->index(),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return node;
}

bool TreeWorkSpaceModel::writeData()
{
    PrepareSave();
    return mLibrary.Write();
}

// The workspace store takes the classes to save: the file's fixtures in its
// order, shown or not (those not shown are unchanged since the read), then
// the ones added since. Only fixtures marked since the last save are looked
// at, and the classes that changed ones replace go before their successors
// are made, so that the old and the new never live side by side.
void TreeWorkSpaceModel::PrepareSave()
{
    // Never a part of the file in place of the whole.
    FinishRead();
    // Per fixture to save, its node, or the class of one not shown yet.
    struct Saved {
        FixtureNode* node;
        IFixtureClass* fixtureClass;
    };
    std::vector<Saved> saved;
    const auto addRow = [this, &saved](int row) {
        auto* node = dynamic_cast<FixtureNode*>(mRoot->child(row));
        KS_ASSERT(node);
        if (!node->IsTemporary())
            saved.push_back({node, nullptr});
    };
    std::size_t filled = 0;
    for (std::size_t entry = 0; entry < mPending.size(); ++entry) {
        if (mPending[entry].IsValid())
            saved.push_back({nullptr, mPending[entry].Get()});
        else if (filled < mFilledRows.size() && mFilledRows[filled] == entry)
            addRow(static_cast<int>(filled++));
    }
    for (int row = static_cast<int>(mFilledRows.size()); row < mRoot->rowCount(); ++row)
        addRow(row);
    std::vector<IFixtureClass const*> unchanged;
    for (Saved& fixture : saved) {
        if (fixture.node != nullptr)
            fixture.fixtureClass = fixture.node->SavedClassIfUnchanged();
        if (fixture.fixtureClass != nullptr)
            unchanged.push_back(fixture.fixtureClass);
    }
    utl::InterfaceArray<IFixtureClass>& classes = mLibrary.GetLocalFixtures();
    classes.DeleteRange(0, classes.Count());
    classes.SetCount(0);
    mLibrary.KeepRecordsOnlyOf(unchanged);
    for (Saved const& fixture : saved)
        mLibrary.AddLocalFixture(fixture.fixtureClass != nullptr ? fixture.fixtureClass
                                                                 : fixture.node->MakeClassToSave());
}

FileInsert TreeWorkSpaceModel::insertFixture(QString const& path, QItemSelectionModel* selection,
                                             FixtureNode** shown)
{
    if (QFileInfo(path).suffix().toLower() == "cef")
        return FileInsert::kUnreadable;
    COMPtr<lxe::FixtureClass> fixtureClass;
    if (fixture_file::IsJsonFile(path))
        fixtureClass = COMPtr<lxe::FixtureClass>(lxe::JsonFixtureReader::LoadFixture(path));
    else
        fixtureClass = COMPtr<lxe::FixtureClass>(lxe::FixtureClass::ReadKSFIX(ToCafString(path)));
    if (!fixtureClass.IsValid())
        return FileInsert::kUnreadable;
    return AddOrSelect(fixtureClass.Get(), selection, false, shown);
}

FileInsert TreeWorkSpaceModel::AddOrSelect(IFixtureClass* fixtureClass, QItemSelectionModel* selection,
                                           bool temporary, FixtureNode** shown)
{
    // A value still being typed in the preview commits first: it can make the
    // preview the workspace's node of this GUID, which the arrival then selects.
    LeavePreview();
    auto const* known = dynamic_cast<lxe::FixtureClass const*>(fixtureClass);
    FixtureNode* node = known != nullptr ? FindFixtureNode(known->mClassId) : nullptr;
    FileInsert outcome = FileInsert::kAlreadyOpen;
    if (node == nullptr) {
        node = AddWsEntryAndSelect(fixtureClass, selection, temporary);
        outcome = node != nullptr ? FileInsert::kAdded : FileInsert::kUnreadable;
    } else if (selection != nullptr) {
        selection->setCurrentIndex(node->index(),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    if (shown != nullptr)
        *shown = node;
    return outcome;
}

void TreeWorkSpaceModel::LeavePreview()
{
    const int last = mRoot->rowCount() - 1;
    auto* node = last >= 0 ? dynamic_cast<FixtureNode*>(mRoot->child(last)) : nullptr;
    if (node != nullptr && node->IsTemporary())
        emit PreviewLeaving();
}

FixtureNode* TreeWorkSpaceModel::FindFixtureNode(sys::ClassId const& guid)
{
    for (FixtureNode* node : GetBuiltFixtureNodes())
        if (node != nullptr && !node->IsTemporary() && node->ReadEditFixture().mGuid == guid)
            return node;
    for (std::size_t entry = mNextPending; entry < mPending.size(); ++entry)
        if (mPending[entry].IsValid() && lxe::ClassIdOf(mPending[entry].Get()) == guid)
            return BuildEntry(entry);
    return nullptr;
}

void TreeWorkSpaceModel::ReportDroppedFile(QString const& path, FileInsert outcome)
{
    switch (outcome) {
    // Each file says what became of it, so the last word is the last file's.
    case FileInsert::kAdded: emit DropReport(tr("Added to the workspace: %1").arg(path), false); break;
    case FileInsert::kAlreadyOpen:
        emit DropReport(tr("Already in the workspace, selected: %1").arg(path), false);
        break;
    case FileInsert::kUnreadable:
        if (QFileInfo(path).suffix().toLower() == "cef")
            emit DropReport(tr("CEF files do not open in the workspace; administrators convert them with "
                               "Fixtures > Upload Cef: %1")
                                .arg(path),
                            true);
        else
            emit DropReport(tr("Unable to read fixture file: %1: %2").arg(path, fixture_file::UnreadableReason(path)),
                            true);
        break;
    }
}

std::vector<FixtureNode*> TreeWorkSpaceModel::GetFixtureNodes()
{
    FinishFill();
    return GetBuiltFixtureNodes();
}

std::vector<FixtureNode*> TreeWorkSpaceModel::GetBuiltFixtureNodes() const
{
    std::vector<FixtureNode*> nodes;
    for (int row = 0; row < mRoot->rowCount(); ++row)
        nodes.push_back(dynamic_cast<FixtureNode*>(mRoot->child(row)));
    return nodes;
}

QStringList TreeWorkSpaceModel::GetFixtureNames() const
{
    QStringList names;
    for (FixtureNode* node : GetBuiltFixtureNodes())
        if (node != nullptr)
            names << ToQString(node->ReadEditFixture().mName);
    for (std::size_t entry = mNextPending; entry < mPending.size(); ++entry)
        if (mPending[entry].IsValid())
            names << ToQString(lxe::LightNameOf(mPending[entry].Get()));
    return names;
}

// ---- WorkspaceTree

WorkspaceTree::WorkspaceTree(QWidget* parent, lxe::KSFixtureLib& library)
    : QTreeView(parent), mModel(new TreeWorkSpaceModel(library)), mLibrary(library),
      mReadProgress(new QProgressBar(this))
{
    setHeaderHidden(true);
    setModel(mModel);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::CopyAction);
    setRootIndex(mModel->GetRootItem()->index());
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &WorkspaceTree::RevealSelection);
    connect(mModel, &TreeWorkSpaceModel::DropLanded, this, &WorkspaceTree::SelectDropped);
    connect(mModel, &TreeWorkSpaceModel::PreviewArrived, this, &WorkspaceTree::SelectArrived);
    mReadProgress->setObjectName(QStringLiteral("workspaceReadProgress"));
    // Until the file's count is known the bar only says what goes on.
    mReadProgress->setRange(0, 1);
    mReadProgress->setValue(0);
    mReadProgress->setFormat(tr("Reading the workspace"));
    mReadProgress->setVisible(mModel->IsReading());
    connect(mModel, &TreeWorkSpaceModel::ReadAdvanced, this, &WorkspaceTree::ShowReadProgress);
    connect(mModel, &TreeWorkSpaceModel::ReadEnded, mReadProgress, &QWidget::hide);
}

bool WorkspaceTree::AwaitRead()
{
    if (!mModel->IsReading())
        return true;
    {
        // The keys and clicks of a short wait wait too, rather than start something else.
        QEventLoop quiet;
        connect(mModel, &TreeWorkSpaceModel::ReadEnded, &quiet, &QEventLoop::quit);
        QTimer::singleShot(kQuietReadWaitMs, &quiet, &QEventLoop::quit);
        quiet.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!mModel->IsReading())
        return true;
    // Closed meanwhile (the session ends): no box is shown for a window gone.
    if (!window()->isVisible())
        return false;
    QProgressDialog box(tr("The workspace is still being read; this goes on once it is read whole."),
                        tr("Cancel"),
                        0,
                        std::max(mModel->ReadDeclared(), 1),
                        this);
    SetUpWaitBox(box, tr("Reading the Workspace"));
    box.setValue(mModel->ReadDone());
    connect(mModel, &TreeWorkSpaceModel::ReadAdvanced, &box, [this, &box] {
        box.setMaximum(std::max(mModel->ReadDeclared(), 1));
        box.setValue(mModel->ReadDone());
    });
    connect(mModel, &TreeWorkSpaceModel::ReadEnded, &box, &QDialog::accept);
    box.exec();
    return !mModel->IsReading();
}

void WorkspaceTree::ShowReadProgress()
{
    if (!mModel->IsReading() || mModel->ReadDeclared() == 0)
        return;
    // Short enough for the narrowest Workspace dock.
    mReadProgress->setFormat(tr("Reading %v of %m"));
    mReadProgress->setRange(0, mModel->ReadDeclared());
    mReadProgress->setValue(mModel->ReadDone());
}

// Beside the viewport rather than in it, whose scrolling moves its children.
void WorkspaceTree::PlaceReadProgress()
{
    const QRect area = viewport()->geometry();
    const int height = mReadProgress->sizeHint().height();
    mReadProgress->setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
}

bool WorkspaceTree::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize)
        PlaceReadProgress();
    return QTreeView::viewportEvent(event);
}

// The preview gives way to the workspace's own node: what was selected there
// is selected here.
void WorkspaceTree::SelectArrived(QModelIndex const& preview, QModelIndex const& arrived)
{
    for (QModelIndex index = selectionModel()->currentIndex(); index.isValid(); index = index.parent()) {
        if (index == preview) {
            selectionModel()->setCurrentIndex(
                arrived, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return;
        }
    }
}

// Taking the focus without a click makes the first row current, unselected:
// the keys would act on a node nobody chose.
void WorkspaceTree::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    AlignCurrentWithSelection();
}

void WorkspaceTree::AlignCurrentWithSelection()
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    const QModelIndex selected = rows.isEmpty() ? QModelIndex() : rows.front();
    if (selectionModel()->currentIndex() != selected)
        selectionModel()->setCurrentIndex(selected, QItemSelectionModel::NoUpdate);
}

void WorkspaceTree::SelectDropped(QModelIndex const& node)
{
    selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void WorkspaceTree::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    mModel->FillTheRest();
}

WorkspaceTree::~WorkspaceTree()
{
    setModel(nullptr);
    delete mModel;
}

bool WorkspaceTree::writeData()
{
    return mModel->writeData();
}

FileInsert WorkspaceTree::insertFixture(QString const& path)
{
    return mModel->insertFixture(path, selectionModel());
}

void WorkspaceTree::deleteSelectedIndexes()
{
    std::vector<QPersistentModelIndex> selected;
    for (QModelIndex const& index : selectionModel()->selectedIndexes())
        selected.emplace_back(index);
    // Deepest and highest rows first: a removal then never moves a row still to go.
    std::sort(
        selected.begin(), selected.end(), [](QPersistentModelIndex const& a, QPersistentModelIndex const& b) {
            return a.row() > b.row();
        });
    for (QPersistentModelIndex const& index : selected) {
        if (index.isValid())
            mModel->removeRows(index.row(), 1, index.parent());
    }
}

void WorkspaceTree::deleteNode(QStandardItem* node)
{
    if (node == nullptr || node->model() != mModel)
        return;
    const QModelIndex index = node->index();
    mModel->removeRows(index.row(), 1, index.parent());
}

// A node selected from elsewhere (a panel's "+", the library, a command) is
// expanded to and scrolled into view once the tree has taken it in.
void WorkspaceTree::RevealSelection()
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const QPersistentModelIndex shown(selected.front());
    QTimer::singleShot(0, this, [this, shown] {
        if (shown.isValid())
            scrollTo(shown);
    });
}

void WorkspaceTree::dragEnterEvent(QDragEnterEvent* event)
{
    AsCopy(event);
    QTreeView::dragEnterEvent(event);
}

void WorkspaceTree::dragMoveEvent(QDragMoveEvent* event)
{
    AsCopy(event);
    QTreeView::dragMoveEvent(event);
}

void WorkspaceTree::dropEvent(QDropEvent* event)
{
    AsCopy(event);
    QTreeView::dropEvent(event);
}
