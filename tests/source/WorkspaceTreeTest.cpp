#include "ModelTestUtil.h"
#include "FixtureFileReadHold.h"
#include "Support/LongestGap.h"
#include "WorkspaceFileTestUtil.h"
#include "Support/WorkspaceReadHold.h"
#include "WorkspaceSaveUtil.h"

#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/LocalDBTestUtil.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "Support/AllocationCount.h"
#include "Support/ManyModesFixture.h"
#include "source/WorkSpaceActions.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

using namespace ws_test;
using Fe::ToCafString;
using fe_test::Channels;
using fe_test::Utf8;

class WorkspaceTreeTest : public ::testing::Test {
protected:
    TreeWorkSpaceModel& Model() { return *mTree->mModel; }
    QStandardItem* Root() { return Model().GetRootItem(); }
    FixtureNode* Node(int row) { return dynamic_cast<FixtureNode*>(Root()->child(row)); }
    void MakeTree()
    {
        mTree = std::make_unique<WorkspaceTree>(nullptr, mLibrary);
        mTester = std::make_unique<QAbstractItemModelTester>(
            mTree->mModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (FixtureNode* node : Model().GetFixtureNodes())
            names.push_back(Utf8(node->GetEditFixture().mName));
        return names;
    }

    DataFolder mFolder;
    QNetworkAccessManager mManager;
    lxe::KSFixtureLib mLibrary{mManager};
    std::unique_ptr<WorkspaceTree> mTree;
    std::unique_ptr<QAbstractItemModelTester> mTester;
};

TEST_F(WorkspaceTreeTest, NodesShowTheFixtureTree)
{
    MakeTree();
    auto fixture = SampleFixture();
    fixture->GetMode(0)->AddCell(new Fe::Cell(CAF::String(""), 1));
    FixtureNode* node = Model().AddWsEntryAndSelect(ClassOf(*fixture).Get(), nullptr, false);
    ASSERT_NE(node, nullptr);

    EXPECT_EQ(Text(node), "Spot, Acme");
    ASSERT_EQ(node->rowCount(), 2);
    QStandardItem* mode = node->child(0);
    EXPECT_EQ(Text(mode), "Mode: Basic - DMX:4");
    ASSERT_EQ(mode->rowCount(), 2);
    EXPECT_EQ(Text(mode->child(0)), "Cell 1: Main");
    // An unnamed cell gets its name from its row.
    EXPECT_EQ(Text(mode->child(1)), "Cell 2: Cell 2");
    ASSERT_EQ(mode->child(0)->rowCount(), 3);
    EXPECT_EQ(Text(mode->child(0)->child(0)), "Intensity");
    EXPECT_EQ(Text(mode->child(0)->child(1)), "Pan");
    EXPECT_EQ(Text(mode->child(0)->child(2)), "Color Wheel");
    EXPECT_EQ(Text(node->child(1)), "Wheels");
    EXPECT_EQ(Text(node->child(1)->child(0)), "Colour");
    EXPECT_EQ(Model().flags(node->index()), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(Model().flags(Root()->index()), Qt::ItemIsDropEnabled);
}

TEST_F(WorkspaceTreeTest, ModeTextFollowsTheChannelCount)
{
    MakeTree();
    struct Case {
        unsigned declared;
        std::vector<Fe::Attribute> attributes;
        char const* text;
    } const cases[] = {
        {0, {Channels(1, 1, 11)}, "Mode: Basic - DMX:12"},
        {16, {Channels(1, 1, 11)}, "Mode: Basic - DMX:16"},
        {0, {}, "Mode: Basic - DMX:0"},
    };
    for (Case const& c : cases) {
        auto fixture = fe_test::FixtureWithMode(c.declared);
        if (!c.attributes.empty())
            fixture->GetMode(0)->AddCell(fe_test::CellOf(c.attributes));
        FixtureNode* node = Model().AddWsEntryAndSelect(ClassOf(*fixture).Get(), nullptr, false);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Text(node->child(0)), c.text);
    }
}

TEST_F(WorkspaceTreeTest, BackgroundShowsTheCheckAndItalicsTheTemporaryState)
{
    MakeTree();
    auto good = SampleFixture("Good");
    auto bad = SampleFixture("Bad");
    bad->GetMode(0)->GetCell(0)->mAttributes[0].Set(1, 1, Fe::kNoChannel, Fe::kNoChannel);
    FixtureNode* goodNode = Model().AddWsEntryAndSelect(ClassOf(*good).Get(), nullptr, false);
    FixtureNode* badNode = Model().AddWsEntryAndSelect(ClassOf(*bad).Get(), nullptr, true);

    EXPECT_EQ(goodNode->data(Qt::BackgroundRole).value<QBrush>().style(), Qt::NoBrush);
    const QBrush red = badNode->data(Qt::BackgroundRole).value<QBrush>();
    EXPECT_EQ(red.color(), QColor(255, 180, 180, 128));
    EXPECT_EQ(red.style(), Qt::SolidPattern);
    EXPECT_FALSE(badNode->CheckIntegritySetBackground());

    EXPECT_FALSE(goodNode->data(Qt::FontRole).value<QFont>().italic());
    EXPECT_TRUE(badNode->data(Qt::FontRole).value<QFont>().italic());
    badNode->OnDataChanged();
    EXPECT_FALSE(badNode->data(Qt::FontRole).value<QFont>().italic());
    EXPECT_FALSE(badNode->IsTemporary());
}

TEST_F(WorkspaceTreeTest, AnEditBelowATemporaryFixtureMakesItPermanent)
{
    MakeTree();
    auto fixture = SampleFixture();
    FixtureNode* node = Model().AddWsEntryAndSelect(ClassOf(*fixture).Get(), nullptr, true);
    auto* cell = dynamic_cast<FixtureCellNode*>(node->child(0)->child(0));
    ASSERT_NE(cell, nullptr);
    cell->OnNodeTextChanged();
    EXPECT_FALSE(node->IsTemporary());
    // The next fixture no longer replaces it.
    Model().AddWsEntryAndSelect(ClassOf(*SampleFixture("Next")).Get(), nullptr, false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Spot", "Next"}));
}

TEST_F(WorkspaceTreeTest, OnStatesComeFromTheShutterOpenMacro)
{
    MakeTree();
    auto fixture = SampleFixture();
    lxe::FixtureMacro macro;
    macro.SetName(CAF::String("KSON"));
    macro.Add(lxe::AttributeState(1, 4294967295u));
    macro.Add(lxe::AttributeState(3, 2147483648u));
    macro.Add(lxe::AttributeState(60, 100));
    fixture->GetMode(0)->mMacros.Add(macro);
    FixtureNode* node = Model().AddWsEntryAndSelect(ClassOf(*fixture).Get(), nullptr, false);
    auto* mode = dynamic_cast<FixtureModeNode*>(node->child(0));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->GetOnStates(), (OnStateMap{{1, 255}, {3, 32767}}));

    // Unchanged states are not written back: the macro stays as stored.
    mode->OnLooseFocus();
    lxe::FixtureMacro const* written = mode->GetMode()->mMacros.Find(CAF::String("KSON"));
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->GetStates().size(), 3u);

    // A removed state writes the macro anew, without the types the mode lacks.
    mode->GetOnStates().erase(3);
    mode->OnLooseFocus();
    written = mode->GetMode()->mMacros.Find(CAF::String("KSON"));
    ASSERT_NE(written, nullptr);
    ASSERT_EQ(written->GetStates().size(), 1u);
    EXPECT_EQ(written->GetStates()[0], lxe::AttributeState(1, 4294967295u));

    // The last state removed: no empty macro stays.
    mode->GetOnStates().erase(1);
    mode->OnLooseFocus();
    EXPECT_EQ(mode->GetMode()->mMacros.Find(CAF::String("KSON")), nullptr);
}

TEST_F(WorkspaceTreeTest, SavingKeepsOrderAndSkipsTheTemporaryFixture)
{
    MakeTree();
    for (char const* name : {"A", "B", "C"})
        Model().AddWsEntryAndSelect(ClassOf(*SampleFixture(name)).Get(), nullptr, false);
    Model().AddWsEntryAndSelect(ClassOf(*SampleFixture("Temp")).Get(), nullptr, true);
    Node(1)->GetEditFixture().mName = CAF::String("B2");
    EXPECT_TRUE(ws_test::SaveWorkspace(*mTree, mLibrary));

    mTester.reset();
    mTree.reset();
    lxe::KSFixtureLib reader(mManager);
    WorkspaceTree reread(nullptr, reader);
    std::vector<std::string> names;
    for (FixtureNode* node : reread.mModel->GetFixtureNodes())
        names.push_back(Utf8(node->GetEditFixture().mName));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B2", "C"}));
}

TEST_F(WorkspaceTreeTest, ANewFixtureReplacesOnlyATemporaryLastOne)
{
    MakeTree();
    Model().AddWsEntryAndSelect(ClassOf(*SampleFixture("Kept")).Get(), nullptr, false);
    Model().AddWsEntryAndSelect(ClassOf(*SampleFixture("Temp1")).Get(), nullptr, true);
    Model().AddWsEntryAndSelect(ClassOf(*SampleFixture("Temp2")).Get(), mTree->selectionModel(), true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Kept", "Temp2"}));
    EXPECT_TRUE(mTree->selectionModel()->isSelected(Node(1)->index()));
    Model().AddWsEntryAndSelect(ClassOf(*SampleFixture("Opened")).Get(), nullptr, false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Kept", "Opened"}));
}

TEST_F(WorkspaceTreeTest, FilesOpenByTheirLoweredSuffix)
{
    MakeTree();
    auto fixture = SampleFixture("FromKsfix");
    ASSERT_TRUE(ClassOf(*fixture)->WriteKSFIX(ToCafString(mFolder.Path("Fixture.KSFIX"))));
    ASSERT_TRUE(ClassOf(*SampleFixture("FromJson"))->WriteJSON(ToCafString(mFolder.Path("a.b.json"))));
    QFile broken(mFolder.Path("broken.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"not\": ");
    broken.close();

    mTree->insertFixture(mFolder.Path("Fixture.KSFIX"));
    mTree->insertFixture(mFolder.Path("a.b.json"));
    mTree->insertFixture(mFolder.Path("broken.json"));
    mTree->insertFixture(mFolder.Path("missing.ksfix"));
    // A CEF file by its name, whatever it holds: only Upload Cef converts one.
    ASSERT_TRUE(ClassOf(*SampleFixture("FromCef"))->WriteKSFIX(ToCafString(mFolder.Path("x.cef"))));
    EXPECT_EQ(mTree->insertFixture(mFolder.Path("x.cef")), FileInsert::kUnreadable);
    EXPECT_EQ(Names(), (std::vector<std::string>{"FromKsfix", "FromJson"}));
    EXPECT_TRUE(mTree->selectionModel()->isSelected(Node(1)->index()));
}

TEST_F(WorkspaceTreeTest, DropsAddFilesThenTheDraggedFixtureAsCopiesOnly)
{
    MakeTree();
    ASSERT_TRUE(ClassOf(*SampleFixture("One"))->WriteJSON(ToCafString(mFolder.Path("one.json"))));
    ASSERT_TRUE(ClassOf(*SampleFixture("Two"))->WriteJSON(ToCafString(mFolder.Path("two.json"))));
    ASSERT_TRUE(ClassOf(*SampleFixture("Upper"))->WriteKSFIX(ToCafString(mFolder.Path("Upper.KSFIX"))));
    const std::vector<unsigned char> record = ClassOf(*SampleFixture("Dragged"))->AsKSFIX();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(mFolder.Path("one.json")),
                  QUrl::fromLocalFile(mFolder.Path("Upper.KSFIX")),
                  QUrl::fromLocalFile(mFolder.Path("x.cef")),
                  QUrl::fromLocalFile(mFolder.Path("two.json"))});
    data.setData("kestravo/fixture",
                 QByteArray(reinterpret_cast<char const*>(record.data()), int(record.size())));
    // Every local file, whatever its name; the CEF file is refused later, with its reason.
    EXPECT_EQ(ReadMimeDataFileList(&data).size(), 4u);

    EXPECT_FALSE(Model().canDropMimeData(&data, Qt::MoveAction, -1, -1, QModelIndex()));
    EXPECT_FALSE(Model().dropMimeData(&data, Qt::MoveAction, -1, -1, QModelIndex()));
    EXPECT_TRUE(Names().empty());

    EXPECT_TRUE(Model().canDropMimeData(&data, Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_TRUE(Model().dropMimeData(&data, Qt::CopyAction, 0, 0, Root()->index()));
    // What the drop could not read in its first moment (on a slow machine) comes from the loader.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Model().FileReads().Busy(); }, 60000));
    ASSERT_EQ(Names(), (std::vector<std::string>{"One", "Upper", "Two", "Dragged"}));
    // The last fixture the drop brought is selected.
    EXPECT_EQ(mTree->selectionModel()->selectedRows(), QModelIndexList{Node(3)->index()});
}

TEST_F(WorkspaceTreeTest, BadDropsAddNothing)
{
    MakeTree();
    const std::vector<unsigned char> record = ClassOf(*SampleFixture())->AsKSFIX();
    QByteArray const payloads[] = {
        QByteArray(),
        QByteArray("garbage"),
        QByteArray(reinterpret_cast<char const*>(record.data()), int(record.size()) / 2),
    };
    for (QByteArray const& payload : payloads) {
        QMimeData data;
        data.setData("kestravo/fixture", payload);
        EXPECT_TRUE(Model().dropMimeData(&data, Qt::CopyAction, -1, -1, QModelIndex()));
    }
    QMimeData cef;
    cef.setUrls({QUrl::fromLocalFile(mFolder.Path("x.cef"))});
    EXPECT_TRUE(Model().canDropMimeData(&cef, Qt::CopyAction, -1, -1, QModelIndex()));
    QMimeData text;
    text.setText("Spot");
    EXPECT_FALSE(Model().canDropMimeData(&text, Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_TRUE(Names().empty());
}

TEST_F(WorkspaceTreeTest, DeletingSeveralSelectedRowsRemovesEachOnce)
{
    MakeTree();
    for (char const* name : {"A", "B", "C", "D", "E"})
        Model().AddWsEntryAndSelect(ClassOf(*SampleFixture(name)).Get(), nullptr, false);
    mTree->setSelectionMode(QAbstractItemView::MultiSelection);
    for (int row : {0, 2, 3})
        mTree->selectionModel()->select(Node(row)->index(), QItemSelectionModel::Select);
    mTree->deleteSelectedIndexes();
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "E"}));
}

} // namespace

namespace {

using namespace ws_test;

// The model answers whether a fixture row has children without its node,
// which the tree's layout would read for every row: the answer follows the
// node through every change of its children and of the rows around it.
TEST_F(WorkspaceTreeTest, AFixtureRowSaysWhetherItHasChildrenThroughEveryChange)
{
    MakeTree();
    auto bare = SampleFixture("Bare");
    bare->RemoveMode(0);
    bare->RemoveAttributeValues(0);
    const COMPtr<lxe::FixtureClass> bareClass = ClassOf(*bare);
    const COMPtr<lxe::FixtureClass> spotClass = CheckedClass("Spot");
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"a fixture without modes or wheels",
         [&] { Model().AddWsEntryAndSelect(bareClass.Get(), nullptr, false); }},
        {"a fixture with both", [&] { Model().AddWsEntryAndSelect(spotClass.Get(), nullptr, false); }},
        {"a mode pasted into the bare one", [&] { Node(0)->PasteItem(new Fe::Mode(CAF::String("Pasted"))); }},
        {"its mode's row deleted", [&] { mTree->deleteNode(Node(0)->child(0)); }},
        {"the other's modes and wheels gone, its children rebuilt",
         [&] {
             Node(1)->GetEditFixture().RemoveMode(0);
             Node(1)->GetEditFixture().RemoveAttributeValues(0);
             Node(1)->OnDataChanged();
         }},
        {"a mode added to it, its children rebuilt",
         [&] {
             Node(1)->GetEditFixture().mModes.Add(new Fe::Mode(CAF::String("Added")));
             Node(1)->OnDataChanged();
         }},
        {"the bare one deleted, another fixture added",
         [&] {
             mTree->deleteNode(Node(0));
             Model().AddWsEntryAndSelect(spotClass.Get(), nullptr, false);
         }},
        {"a bare preview, then another add replacing it",
         [&] {
             Model().AddWsEntryAndSelect(bareClass.Get(), nullptr, true);
             Model().AddWsEntryAndSelect(bareClass.Get(), nullptr, false);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        for (int row = 0; row < Root()->rowCount(); ++row)
            EXPECT_EQ(Model().hasChildren(Node(row)->index()), Node(row)->rowCount() > 0) << "row " << row;
    }
    EXPECT_EQ(Root()->rowCount(), 3);
}

TEST_F(WorkspaceTreeTest, DataChangesRenewTextsInPlaceUntilTheShapeChanges)
{
    MakeTree();
    FixtureNode* node = Model().AddWsEntryAndSelect(ClassOf(*SampleFixture()).Get(), nullptr, false);
    QStandardItem* mode = node->child(0);
    QStandardItem* attribute = mode->child(0)->child(0);
    Fe::Fixture& fixture = node->GetEditFixture();
    fixture.GetMode(0)->mName = CAF::String("Renamed");
    fixture.GetMode(0)->GetCell(0)->mAttributes[0].mType = 5;
    fixture.GetAttributeValueListAt(0)->mName = CAF::String("Gels");
    node->OnDataChanged();
    EXPECT_EQ(node->child(0), mode);
    EXPECT_EQ(mode->child(0)->child(0), attribute);
    EXPECT_EQ(Text(mode), "Mode: Renamed - DMX:4");
    EXPECT_EQ(Text(attribute), "Iris");
    EXPECT_EQ(Text(node->child(1)->child(0)), "Gels");

    fixture.mModes.Add(new Fe::Mode(CAF::String("Second")));
    node->OnDataChanged();
    ASSERT_EQ(node->rowCount(), 3);
    EXPECT_EQ(Text(node->child(1)), "Mode: Second - DMX:0");
    EXPECT_EQ(Text(node->child(2)), "Wheels");
}

} // namespace

namespace {

using namespace ws_test;

TEST_F(WorkspaceTreeTest, FileEntriesReadByTheirExactSuffix)
{
    auto good = SampleFixture("Good");
    auto bad = SampleFixture("Bad");
    // Channels 2 and 3 lie beyond the declared count.
    bad->GetMode(0)->mNumChannels = 2;
    ASSERT_TRUE(ClassOf(*good)->WriteKSFIX(Fe::ToCafString(mFolder.Path("good.ksfix"))));
    ASSERT_TRUE(ClassOf(*good)->WriteJSON(Fe::ToCafString(mFolder.Path("good.ksfixjson"))));
    ASSERT_TRUE(ClassOf(*bad)->WriteJSON(Fe::ToCafString(mFolder.Path("bad.json"))));
    ASSERT_TRUE(ClassOf(*good)->WriteJSON(Fe::ToCafString(mFolder.Path("upper.JSON"))));

    struct Case {
        char const* file;
        bool hasClass;
        char const* reportHas;
    } const cases[] = {
        {"good.ksfix", true, ""},
        {"good.ksfixjson", true, "Integrity Check: Success \r\n"},
        {"bad.json", false, "Integrity Check: Failed \r\n"},
        {"upper.JSON", false, ""},
        {"missing.ksfix", false, ""},
    };
    for (Case const& c : cases) {
        FixtureFileEntry entry(mFolder.Path(c.file));
        EXPECT_EQ(entry.GetFixture() != nullptr, c.hasClass) << c.file;
        EXPECT_TRUE(entry.GetReadReport().contains(c.reportHas)) << c.file;
        EXPECT_EQ(entry.GetText(), "File: " + mFolder.Path(c.file));
        EXPECT_EQ(entry.GetReport() == "ERROR reading file\r\n", !c.hasClass) << c.file;
    }
}

} // namespace

namespace {

using namespace ws_test;

TEST_F(WorkspaceTreeTest, AFixtureTheCacheHoldsByGuidNameAndMakerIsYellow)
{
    MakeTree();
    mLibrary.Connect(QStringLiteral("tree.example.com"), CAF::String(), CAF::String());
    lxe::LocalFixtureDB* cache = mLibrary.GetCloudDB();
    ASSERT_NE(cache, nullptr);
    auto cached = SampleFixture("Cached");
    const COMPtr<lxe::FixtureClass> cachedClass = ClassOf(*cached);
    ASSERT_TRUE(cache->AppendManufacturer(1, CAF::String("Acme")));
    ASSERT_TRUE(cache->AppendFixtureClass(1, CAF::String("Spot")));
    ASSERT_TRUE(cache->AddFixture(localdb_test::RowOf(*cachedClass, 1, 1)));

    FixtureNode* same = Model().AddWsEntryAndSelect(cachedClass.Get(), nullptr, false);
    const QBrush yellow = same->data(Qt::BackgroundRole).value<QBrush>();
    EXPECT_EQ(yellow.color(), QColor(255, 255, 0, 128));
    EXPECT_EQ(yellow.style(), Qt::SolidPattern);

    // Only the GUID matches once renamed.
    same->GetEditFixture().mName = CAF::String("Renamed");
    EXPECT_TRUE(same->CheckIntegritySetBackground());
    EXPECT_EQ(same->data(Qt::BackgroundRole).value<QBrush>().style(), Qt::NoBrush);
    EXPECT_TRUE(same->ExistsCloud(false, false));
    EXPECT_FALSE(same->ExistsCloud(false, true));

    // A failing fixture is red whatever the cache holds.
    same->GetEditFixture().mName = CAF::String("Cached");
    same->GetEditFixture().GetMode(0)->mNumChannels = 2;
    EXPECT_FALSE(same->CheckIntegritySetBackground());
    EXPECT_EQ(same->data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 180, 180, 128));
}

} // namespace

namespace {

using namespace ws_test;

TEST_F(WorkspaceTreeTest, ADamagedWorkspaceIsBackedUpBeforeItIsOverwritten)
{
    const QString path = Fe::ToQString(lxe::KSFixtureLib::getSharedStoragePath());
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a workspace");
    damaged.close();

    MakeTree();
    EXPECT_TRUE(Names().empty());
    Model().AddWsEntryAndSelect(ClassOf(*SampleFixture()).Get(), nullptr, false);
    EXPECT_TRUE(ws_test::SaveWorkspace(*mTree, mLibrary));

    const QFileInfoList backups =
        QFileInfo(path).dir().entryInfoList({QFileInfo(path).fileName() + ".*.bak"}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    QFile backup(backups[0].filePath());
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray("not a workspace"));
}

} // namespace

namespace {

using namespace ws_test;

TEST_F(WorkspaceTreeTest, TheViewTakesAProposedMoveAsACopy)
{
    MakeTree();
    mTree->resize(300, 400);
    mTree->show();
    // No workspace file: its read ends with the first batch.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Model().IsReading(); }));
    const std::vector<unsigned char> record = ClassOf(*SampleFixture("Dragged"))->AsKSFIX();
    QMimeData data;
    data.setData("kestravo/fixture",
                 QByteArray(reinterpret_cast<char const*>(record.data()), int(record.size())));
    const QPoint inside(50, 50);
    QDragEnterEvent enter(inside, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(mTree->viewport(), &enter);
    QDropEvent drop(inside, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(mTree->viewport(), &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Dragged"}));
}

} // namespace

namespace {

using namespace ws_test;

// The window paints before the workspace file is read: the tree shows none
// of its fixtures and the read's progress, then all of them in file order.
TEST_F(WorkspaceTreeTest, ALargeWorkspaceIsReadAndShownAfterTheFirstPaintInOrder)
{
    const std::vector<std::string> stored = StoreWorkspace(250);
    MakeTree();
    auto* progress = mTree->findChild<QProgressBar*>("workspaceReadProgress");
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(Model().IsReading());
    EXPECT_EQ(Root()->rowCount(), 0);
    EXPECT_TRUE(progress->isVisibleTo(mTree.get()));
    mTree->show();
    QTRY_COMPARE_WITH_TIMEOUT(Root()->rowCount(), 250, 20000);
    EXPECT_FALSE(Model().IsReading());
    EXPECT_FALSE(progress->isVisibleTo(mTree.get()));
    EXPECT_EQ(Names(), stored);
    // The modes, cells and wheels of every fixture read belong to the model too.
    EXPECT_EQ(model_test::NodesOutsideModel(Model()), "");
}

// While the workspace file is read its bar stands below the rows: the last
// row in sight is not under it.
TEST_F(WorkspaceTreeTest, TheReadsBarCoversNoRow)
{
    StoreWorkspace(250);
    MakeTree();
    // More rows than the tree shows, added while the file is read.
    for (int index = 0; index < 20; ++index)
        Model().AddWsEntryAndSelect(
            ClassOf(*SampleFixture(("Added " + std::to_string(index)).c_str())).Get(), nullptr, false);
    mTree->resize(240, 160);
    // Laid out without running the event loop, which would take the read's end.
    mTree->show();
    ASSERT_TRUE(Model().IsReading());
    auto* progress = mTree->findChild<QProgressBar*>("workspaceReadProgress");
    ASSERT_TRUE(progress->isVisible());
    const QRect bar = progress->geometry();
    const QRect rows = mTree->viewport()->geometry();
    const QModelIndex last = mTree->indexAt(QPoint(1, mTree->viewport()->height() - 1));
    ASSERT_TRUE(last.isValid());
    const QRect lastRow(mTree->viewport()->mapTo(mTree.get(), mTree->visualRect(last).topLeft()),
                        mTree->visualRect(last).size());
    EXPECT_FALSE(bar.intersects(lastRow.intersected(rows)))
        << "bar " << bar.y() << "+" << bar.height() << ", last row " << lastRow.y() << "+"
        << lastRow.height();
    EXPECT_TRUE(mTree->rect().contains(bar));
    // Read whole, the rows take the bar's place again.
    QTRY_VERIFY_WITH_TIMEOUT(!Model().IsReading(), 20000);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(mTree->viewport()->geometry().bottom(), mTree->contentsRect().bottom());
}

// An add while the workspace fills builds its own node only, below every
// fixture of the file; a library click on a fixture of the file not shown
// yet builds and selects that one. The fill goes on around them, keeping the
// order, the selection and every node in the model.
TEST_F(WorkspaceTreeTest, AnAddDuringTheFillBuildsOnlyItsOwnNode)
{
    const std::vector<COMPtr<lxe::FixtureClass>> classes = StoreWorkspaceClasses(60);
    const std::vector<std::string> stored = StoredNames(classes);
    const COMPtr<lxe::FixtureClass> fresh = ClassOf(*SampleFixture("New"));
    const std::vector<unsigned char> dragged = ClassOf(*SampleFixture("Dropped"))->AsKSFIX();
    struct Case {
        const char* name;
        std::function<void(TreeWorkSpaceModel&, QItemSelectionModel&)> add;
        std::vector<std::string> added;
        const char* selected;
    };
    const Case cases[] = {
        {"a new fixture",
         [&](TreeWorkSpaceModel& model, QItemSelectionModel& selection) {
             model.AddWsEntryAndSelect(fresh.Get(), &selection, false);
         },
         {"New"},
         "New"},
        {"a library click",
         [&](TreeWorkSpaceModel& model, QItemSelectionModel& selection) {
             model.AddOrSelect(fresh.Get(), &selection, true);
         },
         {"New"},
         "New"},
        {"a drop",
         [&](TreeWorkSpaceModel& model, QItemSelectionModel&) {
             QMimeData data;
             data.setData("kestravo/fixture",
                          QByteArray(reinterpret_cast<char const*>(dragged.data()), int(dragged.size())));
             model.dropMimeData(&data, Qt::CopyAction, -1, -1, QModelIndex());
         },
         {"Dropped"},
         "Dropped"},
        {"a library click on a fixture of the file",
         [&](TreeWorkSpaceModel& model, QItemSelectionModel& selection) {
             EXPECT_EQ(model.AddOrSelect(classes[42].Get(), &selection, true), FileInsert::kAlreadyOpen);
         },
         {},
         "F42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTree();
        Model().Handover().JoinRead();
        ASSERT_EQ(Root()->rowCount(), 0);
        c.add(Model(), *mTree->selectionModel());
        EXPECT_EQ(Root()->rowCount(), 1) << "nodes built for the add";

        mTree->show();
        QTRY_COMPARE_WITH_TIMEOUT(Root()->rowCount(), 60 + int(c.added.size()), 20000);
        EXPECT_EQ(Names(), With(stored, c.added));
        const QModelIndexList selected = mTree->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.front().data().toString().section(',', 0, 0).toStdString(), c.selected);
        EXPECT_EQ(mTree->selectionModel()->currentIndex(), selected.front());
        EXPECT_EQ(model_test::NodesOutsideModel(Model()), "");
        mTester.reset();
        mTree.reset();
    }
}

// A save while the file is still read waits for the rest of it, and one
// while its nodes are still built keeps the file's order: the nodes shown
// with their edits, the others as read, then what was added.
TEST_F(WorkspaceTreeTest, ASaveDuringTheReadOrTheFillLosesNothing)
{
    const std::vector<COMPtr<lxe::FixtureClass>> classes = StoreWorkspaceClasses(30);
    std::vector<std::string> stored = StoredNames(classes);
    MakeTree();
    ASSERT_TRUE(Model().IsReading());
    Model().AddWsEntryAndSelect(ClassOf(*SampleFixture("New")).Get(), nullptr, false);
    EXPECT_TRUE(ws_test::SaveWorkspace(*mTree, mLibrary));
    EXPECT_FALSE(Model().IsReading());
    EXPECT_EQ(SavedNames(), With(stored, {"New"}));

    // Two of the file's fixtures shown ahead of the fill: one renamed, one deleted.
    ASSERT_EQ(Root()->rowCount(), 1);
    FixtureNode* renamed = Model().FindFixtureNode(classes[10]->mClassId);
    FixtureNode* deleted = Model().FindFixtureNode(classes[20]->mClassId);
    ASSERT_NE(renamed, nullptr);
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(Root()->rowCount(), 3);
    renamed->GetEditFixture().mName = CAF::String("F10b");
    mTree->deleteNode(deleted);
    stored[10] = "F10b";
    stored.erase(stored.begin() + 20);
    EXPECT_TRUE(ws_test::SaveWorkspace(*mTree, mLibrary));
    EXPECT_EQ(SavedNames(), With(stored, {"New"}));

    mTree->show();
    QTRY_COMPARE_WITH_TIMEOUT(Root()->rowCount(), 30, 20000);
    EXPECT_EQ(Names(), With(stored, {"New"}));
    EXPECT_TRUE(ws_test::SaveWorkspace(*mTree, mLibrary));
    EXPECT_EQ(SavedNames(), With(stored, {"New"}));
}

// The records of a workspace file, each text as it stands there.
std::vector<std::string> RecordsOf(std::string const& bytes)
{
    std::vector<std::string> texts;
    std::size_t at = 8;
    while (at + 4 <= bytes.size()) {
        std::uint32_t length = 0;
        for (int shift = 0; shift < 32; shift += 8)
            length |= std::uint32_t(static_cast<unsigned char>(bytes[at++])) << shift;
        texts.push_back(bytes.substr(at, length));
        at += length;
    }
    return texts;
}

// The records read are copied by a save while their fixtures stay as read:
// those not shown yet, and those built later in the fill. Their texts here
// carry blanks the encoder never writes, so a record encoded again shows.
TEST_F(WorkspaceTreeTest, ASaveDuringTheReadOrTheFillCopiesTheRecordsOfUnchangedFixtures)
{
    const auto le32 = [](std::size_t value) {
        std::string bytes;
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char((value >> shift) & 0xFF);
        return bytes;
    };
    std::vector<COMPtr<lxe::FixtureClass>> read;
    std::vector<std::string> texts;
    std::string bytes = le32(lxe::WorkspaceFile::kVersion) + le32(30);
    for (int index = 0; index < 30; ++index) {
        auto fixture = SampleFixture(("F" + std::to_string(index)).c_str());
        // Its node names the unnamed cell, which the record keeps unnamed.
        if (index == 5)
            fixture->GetMode(0)->AddCell(new Fe::Cell(CAF::String(""), 1));
        read.push_back(ClassOf(*fixture));
        std::string text = read.back()->JsonText() + "        ";
        lxe::FixtureClass::EncipherJsonText(text);
        bytes += le32(text.size()) + text;
        texts.push_back(text);
    }
    OverwriteWorkspace(bytes);

    MakeTree();
    ASSERT_TRUE(Model().IsReading());
    EXPECT_TRUE(ws_test::SaveWorkspace(*mTree, mLibrary));
    EXPECT_EQ(WorkspaceBytes(), bytes);

    // One built ahead of the fill and left as read, one renamed.
    ASSERT_NE(Model().FindFixtureNode(read[10]->mClassId), nullptr);
    FixtureNode* renamed = Model().FindFixtureNode(read[20]->mClassId);
    ASSERT_NE(renamed, nullptr);
    renamed->GetEditFixture().mName = CAF::String("F20b");
    EXPECT_TRUE(ws_test::SaveWorkspace(*mTree, mLibrary));
    std::vector<std::string> saved = RecordsOf(WorkspaceBytes());
    ASSERT_EQ(saved.size(), texts.size());
    EXPECT_NE(saved[20], texts[20]);
    saved[20] = texts[20];
    EXPECT_EQ(saved, texts);
    EXPECT_EQ(SavedNames()[20], "F20b");

    mTree->show();
    QTRY_COMPARE_WITH_TIMEOUT(Root()->rowCount(), 30, 20000);
    const std::string filled = WorkspaceBytes();
    EXPECT_TRUE(ws_test::SaveWorkspace(*mTree, mLibrary));
    EXPECT_EQ(WorkspaceBytes(), filled);
}

// A shortage while the tree goes would end the program from its destructor:
// it makes nothing new on the way (letting the view go of its model first
// would give it a new selection model), whatever Qt's own teardown does.
TEST_F(WorkspaceTreeTest, TheTreeGoesWithoutMakingAnything)
{
    StoreWorkspaceClasses(3);
    MakeTree();
    ASSERT_EQ(Model().GetFixtureNodes().size(), 3u);
    Model().AddWsEntryAndSelect(ClassOf(*SampleFixture("Added")).Get(), mTree->selectionModel(), false);
    mTree->expandAll();
    mTester.reset();
    struct ChildWatch : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            made += event->type() == QEvent::ChildAdded ? 1 : 0;
            return false;
        }
        int made = 0;
    } watch;
    mTree->installEventFilter(&watch);
    mTree.reset();
    EXPECT_EQ(watch.made, 0);
}

// A fixture of the file added before the read reached it: a preview gives
// way to the file's own node, which takes its selection; an add for good
// waits for the rest of the file and selects the file's node. One node per
// GUID either way, as after the read.
TEST_F(WorkspaceTreeTest, AFixtureOfTheFileAddedBeforeItsRecordIsReadIsShownOnce)
{
    const std::vector<COMPtr<lxe::FixtureClass>> classes = StoreWorkspaceClasses(10);
    const std::vector<std::string> stored = StoredNames(classes);
    struct Case {
        const char* name;
        bool temporary;
        FileInsert outcome;
    };
    const Case cases[] = {
        {"a library click", true, FileInsert::kAdded},
        {"a drop", false, FileInsert::kAlreadyOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadHold hold(2);
        MakeTree();
        ASSERT_TRUE(hold.WaitHolding());
        // Let go of once an add waits for the rest of the file.
        QTimer::singleShot(0, [&hold] { hold.Release(); });
        EXPECT_EQ(Model().AddOrSelect(classes[5].Get(), mTree->selectionModel(), c.temporary), c.outcome);
        hold.Release();
        Model().Handover().JoinRead();
        EXPECT_EQ(Names(), stored);
        for (FixtureNode* node : Model().GetFixtureNodes())
            EXPECT_FALSE(node->IsTemporary());
        EXPECT_EQ(mTree->selectionModel()->selectedRows(), QModelIndexList{Node(5)->index()});
        EXPECT_EQ(model_test::NodesOutsideModel(Model()), "");
        mTester.reset();
        mTree.reset();
    }
}

} // namespace

// ---- a preview's nodes, built as they are needed

namespace {

using namespace ws_test;
using fe_test::Channels;
using fe_test::Utf8;

// Spot with the modes Basic (a named and an unnamed cell), Wide (the same)
// and Empty (no cell), and the wheels Colour and Gobo.
std::unique_ptr<Fe::Fixture> ThreeModeFixture()
{
    auto fixture = SampleFixture();
    fixture->GetMode(0)->AddCell(new Fe::Cell(CAF::String(""), 1));
    fixture->GetMode(0)->GetCell(1)->mAttributes.push_back(Channels(5, 1, 4));
    auto* wide = new Fe::Mode(*fixture->GetMode(0));
    wide->mName = CAF::String("Wide");
    fixture->mModes.Add(wide);
    fixture->mModes.Add(new Fe::Mode(CAF::String("Empty")));
    fixture->Add(fe_test::Wheel("Gobo"));
    return fixture;
}

// Every node's text, indented by its depth.
std::vector<std::string> Texts(QStandardItem const* item, int depth = 0)
{
    std::vector<std::string> lines{std::string(std::size_t(depth) * 2, ' ') + Text(item)};
    for (int row = 0; row < item->rowCount(); ++row) {
        const std::vector<std::string> below = Texts(item->child(row), depth + 1);
        lines.insert(lines.end(), below.begin(), below.end());
    }
    return lines;
}

// How many children the document gives a node that may build them later.
int DocumentChildren(QStandardItem const* item)
{
    if (auto const* fixture = dynamic_cast<FixtureNode const*>(item)) {
        Fe::Fixture const& document = fixture->ReadEditFixture();
        return int(document.GetModeCount()) + (document.GetAttributeValueListCount() > 0 ? 1 : 0);
    }
    if (auto const* mode = dynamic_cast<FixtureModeNode const*>(item))
        return int(mode->GetMode()->GetCellCount());
    if (auto const* cell = dynamic_cast<FixtureCellNode const*>(item))
        return int(cell->GetCell()->mAttributes.size());
    if (auto const* wheels = dynamic_cast<AttrValuesNode const*>(item))
        return wheels->GetFixtureNode()->GetEditFixture().GetAttributeValueListCount();
    return item->rowCount();
}

// Empty when each node whose children are built has one per document item,
// and each node whose children wait has those built so far (the first few
// thousand of a fixture's modes, else none) and says it has some.
std::string BuiltMismatch(TreeWorkSpaceModel const& model, QStandardItem const* item)
{
    std::string out;
    if (auto const* lazy = dynamic_cast<ChildNodesOnDemand const*>(item)) {
        const int items = DocumentChildren(item);
        const int rows = lazy->ChildNodesBuilt() ? items : std::min(item->rowCount(), items);
        if (item->rowCount() != rows || model.hasChildren(item->index()) != (items > 0))
            out += Text(item) + ": " + std::to_string(item->rowCount()) + " rows for " + std::to_string(items)
                + (lazy->ChildNodesBuilt() ? " items; " : " items still to build; ");
    }
    for (int row = 0; row < item->rowCount(); ++row)
        out += BuiltMismatch(model, item->child(row));
    return out;
}

class PreviewNodesTest : public WorkspaceTreeTest {
protected:
    // A shown tree without the model tester, which would expand everything.
    void ShowTree()
    {
        mTree = std::make_unique<WorkspaceTree>(nullptr, mLibrary);
        mTree->resize(400, 900);
        mTree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mTree.get()));
        mActions.init(mTree.get(), false);
    }

    FixtureNode* Preview(Fe::Fixture const& fixture)
    {
        return Model().AddWsEntryAndSelect(ClassOf(fixture).Get(), mTree->selectionModel(), true);
    }

    // A click on the node's expand arrow.
    void ClickArrow(QStandardItem* item)
    {
        const QRect rect = mTree->visualRect(item->index());
        ASSERT_FALSE(rect.isEmpty()) << Text(item);
        QTest::mouseClick(mTree->viewport(),
                          Qt::LeftButton,
                          Qt::NoModifier,
                          QPoint(rect.left() - mTree->indentation() / 2, rect.center().y()));
    }

    void Key(QStandardItem* item, EKeyAction action)
    {
        mTree->setCurrentIndex(item->index());
        mActions.KeyAction(action, nullptr);
    }

    // What a fixture node of the same document shows, all of it built at once.
    std::vector<std::string> EagerTexts(FixtureNode& node)
    {
        FixtureNode eager(ClassOf(node.GetEditFixture()).Get(), mLibrary, false);
        BuildAll(&eager);
        return Texts(&eager);
    }

    WorkSpaceActions mActions;
};

// A fixture, a preview or not, shows its modes and its "Wheels" group once
// the user expands it, and what lies below them as the user expands that:
// then it shows what a fixture built whole shows, unnamed cells named alike.
TEST_F(PreviewNodesTest, AFixtureBuildsItsNodesAsTheUserExpandsThem)
{
    ShowTree();
    FixtureNode* preview = Preview(*ThreeModeFixture());
    EXPECT_EQ(preview->rowCount(), 0);
    EXPECT_EQ(BuiltMismatch(Model(), preview), "");
    EXPECT_EQ(Utf8(preview->GetEditFixture().GetMode(1)->GetCell(1)->mName), "Cell 2");
    ClickArrow(preview);
    ASSERT_EQ(preview->rowCount(), 4);
    for (int row = 0; row < preview->rowCount(); ++row)
        EXPECT_EQ(preview->child(row)->rowCount(), 0) << Text(preview->child(row));
    EXPECT_EQ(BuiltMismatch(Model(), preview), "");
    EXPECT_FALSE(Model().hasChildren(preview->child(2)->index()));

    ClickArrow(preview->child(1));
    ClickArrow(preview->child(1)->child(1));
    ClickArrow(preview->child(3));
    EXPECT_EQ(Texts(preview),
              (std::vector<std::string>{"Spot, Acme",
                                        "  Mode: Basic - DMX:5",
                                        "  Mode: Wide - DMX:5",
                                        "    Cell 1: Main",
                                        "    Cell 2: Cell 2",
                                        "      Iris",
                                        "  Mode: Empty - DMX:0",
                                        "  Wheels",
                                        "    Colour",
                                        "    Gobo"}));
    EXPECT_TRUE(mTree->isExpanded(preview->child(1)->child(1)->index()));
    EXPECT_FALSE(mTree->visualRect(preview->child(1)->child(1)->child(0)->index()).isEmpty());

    mTree->expandAll();
    EXPECT_EQ(Texts(preview), EagerTexts(*preview));
    EXPECT_EQ(model_test::NodesOutsideModel(Model()), "");
}

// A fixture of thousands of modes builds their nodes a part at a time, as
// the user expands it and scrolls to the end of those built; an edit keeps
// what is built, and a change of its shape builds as many anew.
TEST_F(PreviewNodesTest, AFixtureOfThousandsOfModesBuildsThemAPartAtATime)
{
    ShowTree();
    constexpr int kModes = 3 + 6000;
    std::unique_ptr<Fe::Fixture> many = ThreeModeFixture();
    while (many->GetModeCount() < unsigned(kModes))
        many->mModes.Add(new Fe::Mode(CAF::String("Many " + std::to_string(many->GetModeCount()))));
    FixtureNode* node = Model().AddWsEntryAndSelect(ClassOf(*many).Get(), nullptr, false);
    ClickArrow(node);
    const int built = node->rowCount();
    EXPECT_GT(built, 0);
    EXPECT_LT(built, kModes);
    EXPECT_FALSE(node->ChildNodesBuilt());
    EXPECT_EQ(BuiltMismatch(Model(), node), "");
    QStandardItem* first = node->child(0);

    node->GetEditFixture().mName = CAF::String("Renamed");
    node->OnDataChanged();
    EXPECT_EQ(node->rowCount(), built);
    EXPECT_EQ(node->child(0), first);
    EXPECT_EQ(Text(node), "Renamed, Acme");

    for (int scroll = 0; scroll < kModes && !node->ChildNodesBuilt(); ++scroll) {
        mTree->scrollToBottom();
        QTest::qWait(1);
    }
    ASSERT_TRUE(node->ChildNodesBuilt());
    EXPECT_EQ(node->rowCount(), kModes + 1);
    EXPECT_EQ(Text(node->child(kModes)), "Wheels");
    EXPECT_EQ(BuiltMismatch(Model(), node), "");

    node->GetEditFixture().RemoveMode(0);
    node->OnDataChanged();
    EXPECT_EQ(node->rowCount(), kModes);
    EXPECT_EQ(BuiltMismatch(Model(), node), "");
}

// The model finds the nodes whose children may wait by their item type: for
// every node of a fixture and of a preview, built or not, the type tells what
// a cast would.
TEST_F(PreviewNodesTest, TheItemTypeTellsTheNodesWhoseChildrenMayWait)
{
    ShowTree();
    Model().AddWsEntryAndSelect(ClassOf(*ThreeModeFixture()).Get(), nullptr, false);
    Preview(*ThreeModeFixture());
    int waiting = 0;
    const std::function<void(QStandardItem*)> check = [&](QStandardItem* item) {
        ChildNodesOnDemand* byType = ChildNodesOnDemandOf(item);
        EXPECT_EQ(byType, dynamic_cast<ChildNodesOnDemand*>(item)) << Text(item);
        waiting += byType != nullptr ? 1 : 0;
        for (int row = 0; row < item->rowCount(); ++row)
            check(item->child(row));
    };
    // The two fixtures, then with expandAll their three modes, four cells and "Wheels" group each.
    check(Model().invisibleRootItem());
    EXPECT_EQ(waiting, 2);
    waiting = 0;
    mTree->expandAll();
    check(Model().invisibleRootItem());
    EXPECT_EQ(waiting, 2 * (1 + 8));
    EXPECT_EQ(ChildNodesOnDemandOf(nullptr), nullptr);
}

// Edits and pastes that reach a preview's nodes, expanded or not, leave each
// node standing for its document item; once expanded, the preview shows what
// a fixture of the workspace with that document shows. The model tester,
// which expands every node, finds nothing amiss.
TEST_F(PreviewNodesTest, EditsAndPastesReachThePreviewsNodesBuiltOrNot)
{
    ShowTree();
    FixtureNode* source =
        Model().AddWsEntryAndSelect(ClassOf(*SampleFixture("Source")).Get(), nullptr, false);
    BuildAll(source);
    struct Case {
        char const* name;
        std::function<void(FixtureNode&)> act;
        // The mode nodes stay as they were: their texts are renewed in place.
        bool keepsModeNodes;
    };
    const Case cases[] = {
        {"a cell pasted into a mode not expanded",
         [&](FixtureNode& preview) {
             Key(source->child(0)->child(0), kKeyCopy);
             Key(preview.child(1), kKeyPaste);
         },
         true},
        {"an attribute pasted into a cell not expanded",
         [&](FixtureNode& preview) {
             Key(source->child(0)->child(0)->child(1), kKeyCopy);
             Model().fetchMore(preview.child(0)->index());
             Key(preview.child(0)->child(1), kKeyPaste);
         },
         true},
        {"a wheel pasted into the group not expanded",
         [&](FixtureNode& preview) {
             // Named to stay last, where the stored form keeps wheels in name order.
             source->GetEditFixture().GetAttributeValueListAt(0)->mName = CAF::String("Zoom");
             Key(source->GetWheelsNode()->child(0), kKeyCopy);
             Key(preview.GetWheelsNode(), kKeyPaste);
         },
         true},
        {"a mode pasted",
         [&](FixtureNode& preview) {
             Key(source->child(0), kKeyCopy);
             Key(&preview, kKeyPaste);
         },
         false},
        {"a cell added in the mode's panel",
         [](FixtureNode& preview) {
             auto* mode = static_cast<FixtureModeNode*>(preview.child(0));
             mode->GetMode()->AddCell(fe_test::CellOf({Channels(1, 1, 7)}, "Added"));
             mode->OnNodeTextChanged();
             mode->OnDataChanged();
         },
         true},
        {"a mode renamed and a wheel added in the fixture's panel",
         [](FixtureNode& preview) {
             preview.GetEditFixture().GetMode(1)->mName = CAF::String("Renamed");
             preview.GetEditFixture().Add(fe_test::Wheel("Prism"));
             preview.OnDataChanged();
         },
         true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureNode* preview = Preview(*ThreeModeFixture());
        Model().fetchMore(preview->index());
        std::vector<QStandardItem*> modes;
        for (int row = 0; row < 3; ++row)
            modes.push_back(preview->child(row));
        c.act(*preview);
        EXPECT_EQ(BuiltMismatch(Model(), preview), "");
        if (c.keepsModeNodes)
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ(preview->child(row), modes[std::size_t(row)]) << row;
        mTree->expandAll();
        EXPECT_EQ(Texts(preview), EagerTexts(*preview));
        const model_test::WatchedModel watched(&Model());
    }
}

} // namespace

namespace {

using namespace ws_test;
using Fe::ToCafString;

constexpr qint64 kMiB = 1024 * 1024;

void WriteBytes(QString const& path, QByteArray const& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Pseudo-random bytes, as a video dropped by mistake holds.
void WriteRandomFile(QString const& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    std::vector<quint64> block(kMiB / sizeof(quint64));
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (qint64 written = 0; written < size; written += kMiB) {
        for (quint64& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        ASSERT_EQ(file.write(reinterpret_cast<char const*>(block.data()), kMiB), kMiB);
    }
}

QMimeData* FilesDropped(std::vector<QString> const& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (QString const& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// A file that can be no fixture is refused by its first bytes, and one that
// starts like a fixture but is larger than a fixture file may be by its size,
// within the drop: neither read whole nor decoded, whatever its size.
TEST_F(WorkspaceTreeTest, ALargeFileIsRefusedByItsFirstBytesOrItsSize)
{
    MakeTree();
    struct Case {
        const char* name;
        QByteArray head;
        qint64 size;
        const char* reason;
    };
    const Case kCases[] = {
        {"holiday.mp4", QByteArray(), 300 * kMiB, "neither a fixture file (.ksfix) nor a fixture in JSON"},
        {"export.json", "{\"a\": [0, 0, 0", 1024 * kMiB, "larger than a fixture file may be (64 MiB)"},
        {"huge.ksfix", QByteArray("\xAA\xAA\x09\x55\x03\x00", 6), 300 * kMiB,
         "larger than a fixture file may be (64 MiB)"},
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Model().IsReading(); }, 60000));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = mFolder.Path(QString::fromLatin1(c.name));
        if (c.head.isEmpty()) {
            WriteRandomFile(path, c.size);
        } else {
            // The rest of it a hole: as large, and no disk taken.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(c.head), c.head.size());
            ASSERT_TRUE(file.resize(c.size));
        }
        QSignalSpy reports(&Model(), &TreeWorkSpaceModel::DropReport);
        const std::unique_ptr<QMimeData> data(FilesDropped({path}));
        ks::test::LongestGap gap;
        QTest::qWait(20);
        {
            const ks::test::AllocationCount allocations;
            EXPECT_TRUE(Model().dropMimeData(data.get(), Qt::CopyAction, -1, -1, QModelIndex()));
            ASSERT_EQ(reports.count(), 1);
            if (ks::test::AllocationCount::Available()) {
                EXPECT_LT(allocations.Bytes(), 4 * kMiB);
            }
        }
        QTest::qWait(20);
        const double workedMs = gap.CpuMs();
        EXPECT_LT(workedMs, ks::test::LongestGap::kNoticedCpuMs) << "the window worked " << workedMs << " ms in one pause";
        EXPECT_EQ(reports.at(0).at(0).toString().toStdString(),
                  ("Unable to read fixture file: " + path + ": " + c.reason).toStdString());
        EXPECT_EQ(reports.at(0).at(1).toBool(), true);
        EXPECT_FALSE(Model().FileReads().Busy());
        EXPECT_TRUE(Names().empty());
        QFile::remove(path);
    }
}

// A large fixture file is read off the window's thread; what is dropped or
// opened while it is read is not lost, and comes after it.
TEST_F(WorkspaceTreeTest, ALargeFixtureFileIsReadWhileTheWindowAnswersAndLaterFilesComeAfterIt)
{
    MakeTree();
    const COMPtr<lxe::FixtureClass> large = CheckedClass("Large");
    large->mImage = CAF::String(std::size_t(24) * kMiB, u'i');
    const QString largePath = mFolder.Path("large.ksfix");
    ASSERT_TRUE(large->WriteKSFIX(ToCafString(largePath)));
    const QString secondPath = mFolder.Path("second.json");
    const QString thirdPath = mFolder.Path("third.ksfix");
    ASSERT_TRUE(CheckedClass("Second")->WriteJSON(ToCafString(secondPath)));
    ASSERT_TRUE(CheckedClass("Third")->WriteKSFIX(ToCafString(thirdPath)));
    const std::unique_ptr<QMimeData> first(FilesDropped({largePath}));
    const std::unique_ptr<QMimeData> second(FilesDropped({secondPath}));
    QSignalSpy reports(&Model(), &TreeWorkSpaceModel::DropReport);
    // Drops wait for the end of the workspace file's read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Model().IsReading(); }, 60000));

    ks::test::LongestGap gap;
    EXPECT_TRUE(Model().dropMimeData(first.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_TRUE(Model().dropMimeData(second.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    // File > Open Fixture's path, behind both.
    EXPECT_EQ(mTree->insertFixture(thirdPath), FileInsert::kReading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Root()->rowCount() == 3; }, 60000));
    const double workedMs = gap.CpuMs();
    EXPECT_LT(workedMs, ks::test::LongestGap::kNoticedCpuMs) << "the window worked " << workedMs << " ms in one pause";
    EXPECT_EQ(Names(), (std::vector<std::string>{"Large", "Second", "Third"}));
    EXPECT_EQ(mTree->selectionModel()->selectedRows(), QModelIndexList{Node(2)->index()});
    std::vector<std::string> said;
    for (QList<QVariant> const& report : reports)
        said.push_back(report.at(0).toString().toStdString());
    // The file queued behind the large one names the file being read.
    const std::vector<QString> expected = {"Reading the fixture file: " + largePath,
                                           "Reading the fixture file: " + largePath + "; " + secondPath
                                               + " comes after it",
                                           "Added to the workspace: " + largePath,
                                           "Added to the workspace: " + secondPath,
                                           "Added to the workspace: " + thirdPath};
    std::vector<std::string> want;
    for (QString const& text : expected)
        want.push_back(text.toStdString());
    EXPECT_EQ(said, want);
}

} // namespace

namespace {

using namespace ws_test;
using Fe::ToCafString;

// A large file's read shows its bar below the rows after a moment; its Cancel
// stops the read at the step it stands at, a piece read or its parse (its
// bar then busy, as nobody can tell how long that takes), adds nothing and
// says so, and the file dropped behind it still comes. The parse's text
// turns to garbage at its end: only the parse itself looks for the stop
// there, and it takes no step after it.
TEST_F(WorkspaceTreeTest, ACancelledFileReadAddsNothingAndTheNextFileStillComes)
{
    struct Case {
        const char* name;
        const char* file;
        FileReadHold::Step step;
        // The steps of the kind the read took: the one it stood at and, in
        // a parse, the read's own look once the parse has returned.
        int steps;
    };
    const Case kCases[] = {
        {"a piece read", "large.ksfix", FileReadHold::kPieceRead, 1},
        {"its parse", "many.json", FileReadHold::kDecoding, 2},
    };
    MakeTree();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Model().IsReading(); }, 60000));
    const QString nextPath = mFolder.Path("next.json");
    ASSERT_TRUE(CheckedClass("Next")->WriteJSON(ToCafString(nextPath)));
    const COMPtr<lxe::FixtureClass> large = CheckedClass("Large");
    large->mImage = CAF::String(std::size_t(2) << 20, u'i');
    ASSERT_TRUE(large->WriteKSFIX(ToCafString(mFolder.Path("large.ksfix"))));
    // Thousands of modes: parsed whole, it takes the machine seconds.
    WriteBytes(mFolder.Path("many.json"),
               QByteArray::fromStdString(ks::test::ManyModesTurningToGarbage(kModesDecodedForSeconds)));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString largePath = mFolder.Path(QString::fromLatin1(c.file));
        FileReadHold hold(largePath, c.step);
        QSignalSpy reports(&Model(), &TreeWorkSpaceModel::DropReport);
        const std::unique_ptr<QMimeData> first(FilesDropped({largePath}));
        EXPECT_TRUE(Model().dropMimeData(first.get(), Qt::CopyAction, -1, -1, QModelIndex()));
        ASSERT_TRUE(hold.WaitHolding());
        const std::unique_ptr<QMimeData> next(FilesDropped({nextPath}));
        EXPECT_TRUE(Model().dropMimeData(next.get(), Qt::CopyAction, -1, -1, QModelIndex()));
        auto* name = mTree->findChild<QLabel*>("fixtureFileReadName");
        auto* bar = mTree->findChild<QProgressBar*>("fixtureFileReadProgress");
        auto* cancel = mTree->findChild<QPushButton*>("fixtureFileReadCancel");
        ASSERT_NE(name, nullptr);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->isVisibleTo(mTree.get()); }, 60000));
        EXPECT_EQ(name->text().toStdString(), "Reading " + std::string(c.file) + " (1 more waiting)");
        EXPECT_EQ(bar->maximum() == 0, c.step == FileReadHold::kDecoding);

        cancel->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports.count() >= 3; }, 60000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Model().FileReads().Busy(); }, 60000));
        EXPECT_EQ(Names(), std::vector<std::string>{"Next"});
        // Stopped at the step it stood at.
        EXPECT_EQ(hold.Steps(c.step), c.steps);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !cancel->isVisibleTo(mTree.get()); }, 60000));
        std::vector<std::string> said;
        for (QList<QVariant> const& report : reports)
            said.push_back(report.at(0).toString().toStdString());
        const std::vector<QString> expected = {"Reading the fixture file: " + largePath,
                                               "Reading the fixture file: " + largePath + "; " + nextPath
                                                   + " comes after it",
                                               "Not added, its reading was cancelled: " + largePath,
                                               "Added to the workspace: " + nextPath};
        std::vector<std::string> want;
        for (QString const& text : expected)
            want.push_back(text.toStdString());
        EXPECT_EQ(said, want);
        Root()->removeRows(0, Root()->rowCount());
    }
    // Its reads end before the hold goes.
    mTree.reset();
}

// An ending while a large file is parsed (the tree goes, and its reads with
// it) stops the parse at the step it stands at: no step comes after it, and
// the tree's end waits for nothing more. The text turns to garbage at its
// end, so the parse's own looks are the only steps there are.
TEST_F(WorkspaceTreeTest, AnEndingDuringAParseStopsItAtItsNextStep)
{
    MakeTree();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Model().IsReading(); }, 60000));
    const QString path = mFolder.Path("many.json");
    WriteBytes(path, QByteArray::fromStdString(ks::test::ManyModesTurningToGarbage(kModesDecodedForSeconds)));
    FileReadHold hold(path, FileReadHold::kDecoding);
    QSignalSpy reports(&Model(), &TreeWorkSpaceModel::DropReport);
    const std::unique_ptr<QMimeData> data(FilesDropped({path}));
    EXPECT_TRUE(Model().dropMimeData(data.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    ASSERT_TRUE(hold.WaitHolding());
    mTree.reset();
    // The parse's look that saw the stop, and the read's own once the parse returned.
    EXPECT_EQ(hold.Steps(FileReadHold::kDecoding), 2);
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.at(0).at(0).toString().toStdString(), ("Reading the fixture file: " + path).toStdString());
}

} // namespace
