#include "source/WorkspaceTree.h"

#include "Base/Assert.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/CefFixtureReader.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "source/FeQtText.h"
#include "source/WorkSpaceItems.h"
#include "util/COMPtr.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QUrl>

#include <algorithm>

using Fe::ToCafString;
using Fe::ToQString;

namespace {

constexpr char kFixtureMimeType[] = "kestravo/fixture";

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
    for (unsigned int index = 0; index < classes.Count(); ++index)
        AddWsEntryAndSelect(classes[index], nullptr, false);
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
    for (QString const& path : ReadMimeDataFileList(data))
        insertFixture(path, nullptr);
    if (data->hasFormat(kFixtureMimeType)) {
        const QByteArray bytes = data->data(kFixtureMimeType);
        const COMPtr<lxe::FixtureClass> fixtureClass(
            lxe::FixtureClass::ReadKSFIX(reinterpret_cast<unsigned char const*>(bytes.constData()),
                                         static_cast<std::size_t>(bytes.size())));
        if (fixtureClass.IsValid())
            AddWsEntryAndSelect(fixtureClass.Get(), nullptr, false);
    }
    return true;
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
    if (fixtureClass == nullptr)
        return nullptr;
    FixtureNode* node = nullptr;
    try {
        node = new FixtureNode(fixtureClass, mLibrary, temporary);
    } catch (...) {
        return nullptr;
    }
    const int last = mRoot->rowCount() - 1;
    if (last >= 0) {
        auto* lastNode = dynamic_cast<FixtureNode*>(mRoot->child(last));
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
            mLibrary.AddLocalFixture(node->GetFixtureClass());
    }
    return mLibrary.Write();
}

FixtureNode* TreeWorkSpaceModel::insertFixture(QString const& path, QItemSelectionModel* selection)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    COMPtr<lxe::FixtureClass> fixtureClass;
    if (suffix == "ksfix")
        fixtureClass = COMPtr<lxe::FixtureClass>(lxe::FixtureClass::ReadKSFIX(ToCafString(path)));
    else if (suffix == "json")
        fixtureClass = COMPtr<lxe::FixtureClass>(lxe::JsonFixtureReader::LoadFixture(path));
    return fixtureClass.IsValid() ? AddWsEntryAndSelect(fixtureClass.Get(), selection, false) : nullptr;
}

std::vector<FixtureNode*> TreeWorkSpaceModel::GetFixtureNodes() const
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

FixtureNode* WorkspaceTree::insertFixture(QString const& path)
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
