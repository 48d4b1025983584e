#include "source/WorkspaceTree.h"

#include "Base/Assert.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "source/ChildlessFixtureRows.h"
#include "source/FeQtText.h"
#include "source/FixtureFileReason.h"
#include "source/FixtureSaveRegister.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceReadHandover.h"
#include "util/COMPtr.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

using Fe::ToQString;

namespace {

constexpr char kFixtureMimeType[] = "kestravo/fixture";
// A file read shorter than this shows no bar; the bar follows it this often.
constexpr std::chrono::milliseconds kFileReadMoment(200);
constexpr int kFileReadWatchMs = 100;
constexpr int kFileProgressSteps = 1000;
// What a drop may spend reading small files at once on the window's thread;
// the files after them are read by the loader and come in its slices.
constexpr qint64 kDropReadNowNs = 10'000'000;

// A class whose editable copy is made when its node is.
EditableFixture CopyToMake(IFixtureClass* fixtureClass)
{
    EditableFixture made;
    made.fixtureClass = COMPtr<IFixtureClass>(fixtureClass);
    return made;
}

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
        if (!path.isEmpty() && std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

// ---- TreeWorkSpaceModel

TreeWorkSpaceModel::TreeWorkSpaceModel(lxe::KSFixtureLib& library)
    : mLibrary(library), mRoot(new QStandardItem(QStringLiteral("Fixtures")))
{
    invisibleRootItem()->appendRow(mRoot);
    mChildlessRows = new ChildlessFixtureRows(*mRoot, this);
    mHandover = new WorkspaceReadHandover(library, *mRoot, this);
    mSaveRegister = new FixtureSaveRegister(*mRoot, *mHandover, this);
    connect(mHandover, &WorkspaceReadHandover::PreviewLeaving, this, &TreeWorkSpaceModel::PreviewLeaving);
    connect(mHandover, &WorkspaceReadHandover::PreviewArrived, this, &TreeWorkSpaceModel::PreviewArrived);
    connect(mHandover, &WorkspaceReadHandover::ReadAdvanced, this, &TreeWorkSpaceModel::ReadAdvanced);
    connect(mHandover, &WorkspaceReadHandover::ReadEnded, this, &TreeWorkSpaceModel::ReadEnded);
    mLoader = new FixtureFileLoader([this](FixtureFileLoader::Read& read) { TakeRead(read); }, this);
}

TreeWorkSpaceModel::~TreeWorkSpaceModel()
{
    delete mLoader;
    // The read ends with the model, and its rows go unwatched.
    delete mSaveRegister;
    delete mHandover;
}

FixtureNode* TreeWorkSpaceModel::MakeNode(EditableFixture made, bool temporary)
{
    if (!made.fixtureClass.IsValid())
        return nullptr;
    try {
        if (!made.fixture)
            made = EditableFixture::Of(made.fixtureClass.Get(), QThread::currentThread());
        return new FixtureNode(std::move(made), mLibrary, temporary);
    } catch (...) {
        return nullptr;
    }
}

void TreeWorkSpaceModel::StopFileReads()
{
    mLoader->StopSoon();
}

QString TreeWorkSpaceModel::ReadingText(QString const& path) const
{
    const QString reading = mLoader->FirstInLine();
    if (reading.isEmpty() || reading == path)
        return tr("Reading the fixture file: %1").arg(path);
    return tr("Reading the fixture file: %1; %2 comes after it").arg(reading, path);
}

bool TreeWorkSpaceModel::FileReadStillEnding() const
{
    return mLoader->StillEnding();
}

bool TreeWorkSpaceModel::IsReading() const
{
    return mHandover->IsReading();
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
    const std::vector<QString> paths = ReadMimeDataFileList(data);
    const QByteArray dragged =
        data->hasFormat(kFixtureMimeType) ? data->data(kFixtureMimeType) : QByteArray();
    // While the workspace file is read, an add may wait for the rest of it in
    // a box, which a drag still holding the pointer would leave out of reach.
    if (IsReading())
        QMetaObject::invokeMethod(
            this, [this, paths, dragged] { DropNow(paths, dragged); }, Qt::QueuedConnection);
    else
        DropNow(paths, dragged);
    return true;
}

void TreeWorkSpaceModel::DropNow(std::vector<QString> const& paths, QByteArray const& dragged)
{
    // Dropped fixtures are never temporary, so no later one replaces an earlier one.
    FixtureNode* landed = nullptr;
    QElapsedTimer spent;
    spent.start();
    auto path = paths.begin();
    for (; path != paths.end() && spent.nsecsElapsed() < kDropReadNowNs; ++path) {
        FixtureNode* shown = nullptr;
        QString reason;
        const FileInsert outcome = insertFixture(*path, nullptr, &shown, &reason);
        ReportDroppedFile(*path, outcome, reason);
        if (shown != nullptr)
            landed = shown;
    }
    // The rest are judged and read by the loader, and each says what became
    // of it when it comes: hundreds of messages now would hold the window.
    if (path != paths.end()) {
        for (auto rest = path; rest != paths.end(); ++rest)
            mLoader->LoadFile(*rest);
        emit FileReadQueued();
        const int count = int(paths.end() - path);
        emit DropReport(count == 1
                            ? ReadingText(*path)
                            : tr("Reading %1 fixture files: %2 and those after it").arg(count).arg(*path),
                        false);
    }
    // Behind the files still to be read, when there are some.
    if (!dragged.isEmpty() && mLoader->Busy()) {
        mLoader->LoadDragged(dragged);
        emit FileReadQueued();
    } else if (!dragged.isEmpty()) {
        FixtureFileLoader::Read read;
        read.dragged = dragged;
        FixtureFileLoader::ReadNow(read);
        if (FixtureNode* shown = DropClass(std::move(read.made)))
            landed = shown;
    }
    if (landed != nullptr)
        emit DropLanded(landed->index());
}

FixtureNode* TreeWorkSpaceModel::DropClass(EditableFixture made)
{
    if (!made.fixtureClass.IsValid())
        return nullptr;
    FixtureNode* shown = nullptr;
    if (AddOrSelect(std::move(made), nullptr, false, &shown) == FileInsert::kAlreadyOpen)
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
    if (parent.isValid() && parent.parent() == mRoot->index())
        return mChildlessRows->HasChildren(parent.row());
    ChildNodesOnDemand const* node = ChildNodesOnDemandOf(itemFromIndex(parent));
    if (node != nullptr && !node->ChildNodesBuilt())
        return node->ChildNodesPending();
    return QStandardItemModel::hasChildren(parent);
}

bool TreeWorkSpaceModel::canFetchMore(QModelIndex const& parent) const
{
    ChildNodesOnDemand const* node = ChildNodesOnDemandOf(itemFromIndex(parent));
    return node != nullptr && node->ChildNodesPending();
}

void TreeWorkSpaceModel::fetchMore(QModelIndex const& parent)
{
    if (ChildNodesOnDemand* node = ChildNodesOnDemandOf(itemFromIndex(parent)))
        node->FetchChildNodes();
}

FixtureNode* TreeWorkSpaceModel::AddWsEntryAndSelect(IFixtureClass* fixtureClass,
                                                     QItemSelectionModel* selection, bool temporary)
{
    return AddWsEntryAndSelect(CopyToMake(fixtureClass), selection, temporary);
}

FixtureNode* TreeWorkSpaceModel::AddWsEntryAndSelect(EditableFixture made, QItemSelectionModel* selection,
                                                     bool temporary)
{
    // A new node goes last, below the workspace's still to come, where a
    // temporary one is replaced.
    FixtureNode* node = MakeNode(std::move(made), temporary);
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

lxe::WorkspaceSaveList TreeWorkSpaceModel::MakeSaveList()
{
    // Never a part of the file in place of the whole.
    mHandover->JoinRead();
    return mSaveRegister->MakeSaveList();
}

FileInsert TreeWorkSpaceModel::insertFixture(QString const& path, QItemSelectionModel* selection,
                                             FixtureNode** shown, QString* reason)
{
    if (fixture_file::IsCefFile(path))
        return FileInsert::kUnreadable;
    const fixture_file::Head head = fixture_file::Judge(path);
    if (!head.reason.isEmpty()) {
        if (reason != nullptr)
            *reason = head.reason;
        return FileInsert::kUnreadable;
    }
    // A large file, or one given while others wait to be read, is read off
    // the window's thread and comes in its turn.
    if (mLoader->Busy() || head.size >= FixtureFileLoader::kReadAsideBytes) {
        mLoader->LoadFile(path, head.kind);
        emit FileReadQueued();
        return FileInsert::kReading;
    }
    FixtureFileLoader::Read read;
    read.path = path;
    read.kind = head.kind;
    FixtureFileLoader::ReadNow(read);
    if (!read.made.fixtureClass.IsValid()) {
        if (reason != nullptr)
            *reason = read.reason;
        return FileInsert::kUnreadable;
    }
    return AddOrSelect(std::move(read.made), selection, false, shown);
}

void TreeWorkSpaceModel::TakeRead(FixtureFileLoader::Read& read)
{
    FixtureNode* shown = nullptr;
    if (read.path.isEmpty()) {
        shown = DropClass(std::move(read.made));
    } else if (read.cancelled) {
        emit DropReport(tr("Not added, its reading was cancelled: %1").arg(read.path), false);
    } else {
        const FileInsert outcome = read.made.fixtureClass.IsValid()
            ? AddOrSelect(std::move(read.made), nullptr, false, &shown)
            : FileInsert::kUnreadable;
        ReportDroppedFile(read.path, outcome, read.reason);
    }
    // The last of the files given is selected once, when they have all come:
    // a panel made for each of hundreds would hold the window for nothing.
    if (shown != nullptr)
        mLanded = QPersistentModelIndex(shown->index());
    if (!mLoader->Waiting() && mLanded.isValid())
        emit DropLanded(std::exchange(mLanded, QPersistentModelIndex()));
}

FileInsert TreeWorkSpaceModel::AddOrSelect(IFixtureClass* fixtureClass, QItemSelectionModel* selection,
                                           bool temporary, FixtureNode** shown)
{
    return AddOrSelect(CopyToMake(fixtureClass), selection, temporary, shown);
}

FileInsert TreeWorkSpaceModel::AddOrSelect(EditableFixture made, QItemSelectionModel* selection, bool temporary,
                                           FixtureNode** shown)
{
    // A value still being typed in the preview commits first: it can make the
    // preview the workspace's node of this GUID, which the arrival then selects.
    LeavePreview();
    auto const* known = dynamic_cast<lxe::FixtureClass const*>(made.fixtureClass.Get());
    FixtureNode* node = known != nullptr ? FindFixtureNode(known->mClassId) : nullptr;
    // An add for good is decided against the whole file, as after its read.
    if (node == nullptr && known != nullptr && !temporary && IsReading()) {
        if (!mHandover->WaitWithBox(mWaitParent)) {
            if (shown != nullptr)
                *shown = nullptr;
            return FileInsert::kReadStopped;
        }
        node = FindFixtureNode(known->mClassId);
    }
    FileInsert outcome = FileInsert::kAlreadyOpen;
    if (node == nullptr) {
        node = AddWsEntryAndSelect(std::move(made), selection, temporary);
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

// Every file that arrives asks, of thousands of rows: told by their item type, not a cast.
FixtureNode* TreeWorkSpaceModel::FindFixtureNode(sys::ClassId const& guid)
{
    for (int row = 0; row < mRoot->rowCount(); ++row) {
        QStandardItem* item = mRoot->child(row);
        if (item->type() != kFixtureNodeType)
            continue;
        auto* node = static_cast<FixtureNode*>(item);
        if (!node->IsTemporary() && node->ReadEditFixture().mGuid == guid)
            return node;
    }
    return mHandover->BuildNodeOf(guid);
}

void TreeWorkSpaceModel::ReportDroppedFile(QString const& path, FileInsert outcome, QString const& reason)
{
    switch (outcome) {
    // Each file says what became of it, so the last word is the last file's.
    case FileInsert::kAdded: emit DropReport(tr("Added to the workspace: %1").arg(path), false); break;
    case FileInsert::kAlreadyOpen:
        emit DropReport(tr("Already in the workspace, selected: %1").arg(path), false);
        break;
    case FileInsert::kUnreadable: emit DropReport(fixture_file::UnreadableMessage(path, reason), true); break;
    case FileInsert::kReading: emit DropReport(ReadingText(path), false); break;
    case FileInsert::kReadStopped:
        emit DropReport(tr("Not added, the workspace is still being read: %1").arg(path), true);
        break;
    }
}

std::vector<FixtureNode*> TreeWorkSpaceModel::GetFixtureNodes()
{
    mHandover->FillNow();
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
    mHandover->AppendPendingNames(names);
    return names;
}

// ---- WorkspaceTree

WorkspaceTree::WorkspaceTree(QWidget* parent, lxe::KSFixtureLib& library)
    : QTreeView(parent), mModel(new TreeWorkSpaceModel(library)), mLibrary(library),
      mReadProgress(new QProgressBar(this)), mFileRead(new QWidget(this)),
      mFileName(new QLabel(mFileRead)), mFileProgress(new QProgressBar(mFileRead)),
      mFileCancel(new QPushButton(tr("Cancel"), mFileRead))
{
    setHeaderHidden(true);
    setModel(mModel);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::CopyAction);
    setRootIndex(mModel->GetRootItem()->index());
    UniformRowsWhereTheyAre();
    // The fill's slice takes the layout its rows cause into its own cost.
    connect(&mModel->Handover(), &WorkspaceReadHandover::FillInserted, this, [this] {
        executeDelayedItemsLayout();
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &WorkspaceTree::RevealSelection);
    connect(mModel, &TreeWorkSpaceModel::DropLanded, this, &WorkspaceTree::SelectDropped);
    connect(mModel, &TreeWorkSpaceModel::PreviewArrived, this, &WorkspaceTree::SelectArrived);
    mReadProgress->setObjectName(QStringLiteral("workspaceReadProgress"));
    // Until the file's count is known the bar only says what goes on.
    mReadProgress->setRange(0, 1);
    mReadProgress->setValue(0);
    mReadProgress->setFormat(tr("Reading the workspace"));
    ShowReadBar(mModel->IsReading());
    connect(mModel, &TreeWorkSpaceModel::ReadAdvanced, this, &WorkspaceTree::ShowReadProgress);
    connect(mModel, &TreeWorkSpaceModel::ReadEnded, this, [this] { ShowReadBar(false); });
    // The name on a line of its own, as wide as the tree: beside the bar a
    // narrow dock cut it to a few letters.
    auto* fileRead = new QVBoxLayout(mFileRead);
    fileRead->setContentsMargins(0, 0, 0, 0);
    fileRead->setSpacing(0);
    fileRead->addWidget(mFileName);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(mFileProgress, 1);
    fileRow->addWidget(mFileCancel);
    fileRead->addLayout(fileRow);
    // Plain text: a file's name is no format of the bar's.
    mFileName->setObjectName(QStringLiteral("fixtureFileReadName"));
    mFileName->setTextFormat(Qt::PlainText);
    mFileProgress->setObjectName(QStringLiteral("fixtureFileReadProgress"));
    mFileProgress->setRange(0, kFileProgressSteps);
    mFileCancel->setObjectName(QStringLiteral("fixtureFileReadCancel"));
    mFileRead->hide();
    mFileReadWatch.setInterval(kFileReadWatchMs);
    connect(&mFileReadWatch, &QTimer::timeout, this, &WorkspaceTree::ShowFileRead);
    connect(mModel, &TreeWorkSpaceModel::FileReadQueued, &mFileReadWatch, qOverload<>(&QTimer::start));
    connect(mFileCancel, &QPushButton::clicked, this, &WorkspaceTree::CancelFileRead);
    mModel->SetWaitParent(this);
    mModel->setParent(this);
    connect(mModel, &QAbstractItemModel::rowsAboutToBeInserted, this, &WorkspaceTree::TakeViewAnchor);
}

// In a margin of its own below the rows, which it would otherwise cover.
void WorkspaceTree::ShowReadBar(bool shown)
{
    mReadProgress->setVisible(shown);
    updateGeometries();
}

// The tree sets its margins for its header (hidden here); the read's bar
// takes one below the rows.
void WorkspaceTree::updateGeometries()
{
    QTreeView::updateGeometries();
    int height = 0;
    for (QWidget const* bar : {static_cast<QWidget*>(mReadProgress), mFileRead})
        if (bar->isVisibleTo(this))
            height += bar->sizeHint().height();
    const QMargins margins(0, 0, 0, height);
    if (viewportMargins() != margins)
        setViewportMargins(margins);
}

void WorkspaceTree::UniformRowsWhereTheyAre()
{
    // A fixture row's font is the application's, italic while it is a preview.
    QFont italic;
    italic.setItalic(true);
    const int upright = QFontMetrics(QFont()).height();
    setUniformRowHeights(upright == QFontMetrics(italic).height() && upright == fontMetrics().height());
}

void WorkspaceTree::changeEvent(QEvent* event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        UniformRowsWhereTheyAre();
}

bool WorkspaceTree::WaitForReadWithBox()
{
    return mModel->Handover().WaitWithBox(this);
}

void WorkspaceTree::ShowReadProgress()
{
    WorkspaceReadHandover const& read = mModel->Handover();
    if (!read.IsReading() || read.ReadDeclared() == 0)
        return;
    // Short enough for the narrowest Workspace dock.
    mReadProgress->setFormat(tr("Reading %v of %m"));
    mReadProgress->setRange(0, read.ReadDeclared());
    mReadProgress->setValue(read.ReadDone());
}

void WorkspaceTree::ShowFileRead()
{
    FixtureFileLoader const& reads = mModel->FileReads();
    const FixtureFileLoader::Progress progress = reads.Current();
    const bool shown = progress.serial != 0 && !progress.path.isEmpty()
        && std::chrono::steady_clock::now() - progress.started >= kFileReadMoment;
    if (!reads.Busy())
        mFileReadWatch.stop();
    if (shown) {
        mFileShown = progress.serial;
        ShowFileName(QFileInfo(progress.path).fileName(), progress.waiting);
        mFileName->setToolTip(progress.path);
        // Read whole, a file is decoded for a time nobody can tell ahead.
        if (progress.decoding) {
            mFileProgress->setRange(0, 0);
        } else {
            mFileProgress->setRange(0, kFileProgressSteps);
            mFileProgress->setValue(
                progress.size > 0 ? int(progress.done * kFileProgressSteps / progress.size) : 0);
        }
    }
    if (shown != mFileRead->isVisibleTo(this)) {
        mFileRead->setVisible(shown);
        updateGeometries();
        PlaceReadProgress();
    }
}

// The name gives way, in its middle, to what waits behind it, in the width
// of the rows (the whole name while the tree is not shown).
void WorkspaceTree::ShowFileName(QString const& name, int waiting)
{
    mFileNameShown = name;
    mFileWaitingShown = waiting;
    const QString text = waiting == 0 ? tr("Reading %1") : tr("Reading %1 (%2 more waiting)");
    QString shown = name;
    if (isVisible()) {
        const QString bare = waiting == 0 ? text.arg(QString()) : text.arg(QString(), QString::number(waiting));
        const QFontMetrics metrics = mFileName->fontMetrics();
        const int room = viewport()->width() - metrics.horizontalAdvance(bare);
        shown = metrics.elidedText(name, Qt::ElideMiddle, std::max(room, 0));
    }
    mFileName->setText(waiting == 0 ? text.arg(shown) : text.arg(shown, QString::number(waiting)));
}

// The read the bar shows, not one that followed it meanwhile.
void WorkspaceTree::CancelFileRead()
{
    mModel->CancelFileRead(mFileShown);
    ShowFileRead();
}

// Below the viewport rather than in it, whose scrolling moves its children.
void WorkspaceTree::PlaceReadProgress()
{
    const QRect area = viewport()->geometry();
    int top = area.bottom() + 1;
    for (QWidget* bar : {static_cast<QWidget*>(mReadProgress), mFileRead}) {
        if (!bar->isVisibleTo(this))
            continue;
        bar->setGeometry(area.left(), top, area.width(), bar->sizeHint().height());
        top += bar->sizeHint().height();
    }
}

bool WorkspaceTree::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        PlaceReadProgress();
        ShowFileName(mFileNameShown, mFileWaitingShown);
    }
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

// The first of the rows a turn of the event loop puts in above the anchor
// takes it; the rows move it once they are laid out.
void WorkspaceTree::TakeViewAnchor(QModelIndex const& parent, int first)
{
    if (mAnchor.isValid() || parent != rootIndex() || !isVisible())
        return;
    QModelIndex anchor = currentIndex();
    if (!anchor.isValid() || !viewport()->rect().intersects(visualRect(anchor)))
        anchor = indexAt(QPoint(0, 0));
    QModelIndex fixture = anchor;
    while (fixture.isValid() && fixture.parent() != rootIndex())
        fixture = fixture.parent();
    if (!fixture.isValid() || fixture.row() < first)
        return;
    mAnchor = anchor;
    mAnchorTop = visualRect(anchor).top();
    QTimer::singleShot(0, this, &WorkspaceTree::KeepViewAnchor);
}

void WorkspaceTree::KeepViewAnchor()
{
    const QPersistentModelIndex anchor = std::exchange(mAnchor, QPersistentModelIndex());
    if (!anchor.isValid())
        return;
    executeDelayedItemsLayout();
    const QRect now = visualRect(anchor);
    // Scrolled by the item, the bar counts rows, of the anchor's height.
    const int step =
        verticalScrollMode() == QAbstractItemView::ScrollPerPixel ? 1 : std::max(now.height(), 1);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + (now.top() - mAnchorTop) / step);
}

// "*" expands every node below the current one; the view counts the rows
// below each before it expands it, so those still to be built are built first.
void WorkspaceTree::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Asterisk)
        FetchAll(currentIndex());
    QTreeView::keyPressEvent(event);
}

void WorkspaceTree::FetchAll(QModelIndex const& parent)
{
    while (mModel->canFetchMore(parent))
        mModel->fetchMore(parent);
    for (int row = 0; row < mModel->rowCount(parent); ++row)
        FetchAll(mModel->index(row, 0, parent));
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
    mModel->Handover().FillTheRest();
}

// The model goes last among the view's children, after the selection model
// and the header that point into it; letting the view go of it first would
// make a new selection model, and a shortage here ends the program.
WorkspaceTree::~WorkspaceTree()
{
    mModel->disconnect(this);
}

FileInsert WorkspaceTree::insertFixture(QString const& path, QString* reason)
{
    return mModel->insertFixture(path, selectionModel(), nullptr, reason);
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
