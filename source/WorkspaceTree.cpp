#include "source/WorkspaceTree.h"

#include "Base/Assert.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/CefFixtureReader.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "source/FeQtText.h"
#include "source/FixtureFileReason.h"
#include "source/WorkSpaceItems.h"
#include "util/COMPtr.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QUrl>

#include <algorithm>

using Fe::ToCafString;
using Fe::ToQString;

namespace {

constexpr char kFixtureMimeType[] = "kestravo/fixture";
// Built before the window shows: as many rows as a tall tree view shows, and
// a small workspace whole at once.
constexpr std::size_t kFirstNodes = 40;
// Well below the tenth of a second that a user notices.
constexpr qint64 kFillSliceMs = 30;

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
    // A lossy read keeps a backup of the file (the library's store sees to it).
    mLibrary.Read();
    utl::InterfaceArray<IFixtureClass>& classes = mLibrary.GetLocalFixtures();
    mPending.reserve(classes.Count());
    for (unsigned int index = 0; index < classes.Count(); ++index)
        mPending.emplace_back(classes[index]);
    FillSlice(kFirstNodes);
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

void TreeWorkSpaceModel::FillSlice(std::size_t count)
{
    QElapsedTimer slice;
    slice.start();
    const std::size_t end = count > 0 ? std::min(mPending.size(), mNextPending + count) : mPending.size();
    while (mNextPending < end && (count > 0 || slice.elapsed() < kFillSliceMs)) {
        // One row at a time: Qt's list append gives the model to the rows
        // only, not to their modes, cells and wheels.
        if (FixtureNode* node = MakeNode(mPending[mNextPending++].Get(), false)) {
            node->KeepAsSaved();
            mRoot->appendRow(node);
        }
    }
    if (mNextPending < mPending.size()) {
        if (mSlicing)
            QTimer::singleShot(0, this, [this] { FillSlice(0); });
        return;
    }
    mPending.clear();
    mNextPending = 0;
}

void TreeWorkSpaceModel::FillTheRest()
{
    if (mSlicing || IsFilled())
        return;
    mSlicing = true;
    QTimer::singleShot(0, this, [this] { FillSlice(0); });
}

void TreeWorkSpaceModel::FinishFill()
{
    if (!IsFilled())
        FillSlice(mPending.size());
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

FixtureNode* TreeWorkSpaceModel::AddWsEntryAndSelect(IFixtureClass* fixtureClass,
                                                     QItemSelectionModel* selection, bool temporary)
{
    // A new node goes below the workspace's, where a temporary one is replaced.
    FinishFill();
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
    utl::InterfaceArray<IFixtureClass>& classes = mLibrary.GetLocalFixtures();
    classes.DeleteRange(0, classes.Count());
    classes.SetCount(0);
    for (int row = 0; row < mRoot->rowCount(); ++row) {
        auto* node = dynamic_cast<FixtureNode*>(mRoot->child(row));
        KS_ASSERT(node);
        if (!node->IsTemporary())
            mLibrary.AddLocalFixture(node->GetClassToSave());
    }
    // Classes not shown yet are unchanged since the read.
    for (std::size_t index = mNextPending; index < mPending.size(); ++index)
        mLibrary.AddLocalFixture(mPending[index].Get());
    return mLibrary.Write();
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
    for (FixtureNode* node : GetFixtureNodes())
        if (node != nullptr && !node->IsTemporary() && node->GetEditFixture().mGuid == guid)
            return node;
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

// ---- WorkspaceTree

WorkspaceTree::WorkspaceTree(QWidget* parent, lxe::KSFixtureLib& library)
    : QTreeView(parent), mModel(new TreeWorkSpaceModel(library)), mLibrary(library)
{
    setHeaderHidden(true);
    setModel(mModel);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::CopyAction);
    setRootIndex(mModel->GetRootItem()->index());
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &WorkspaceTree::RevealSelection);
    connect(mModel, &TreeWorkSpaceModel::DropLanded, this, &WorkspaceTree::SelectDropped);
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
