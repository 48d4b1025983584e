// Whole editing sessions through the real window: a scripted one that builds
// a fixture from nothing and survives a restart, and a seeded random one, with
// restarts at random steps, that checks after every step that every node
// belongs to the tree model, that the node the user sees is the node the keys
// and panels act on, that every node stands for its document item, that the
// tree model keeps no index of a freed node, and that the saved workspace
// reads back as the tree. KS_SESSION_STEPS, KS_SESSION_SEED and
// KS_SESSION_SECONDS make the random session longer, another or time-bound.

#include "ModelTestUtil.h"
#include "Support/WorkspaceReadHold.h"
#include "WindowDriver.h"

#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "Support/ModalDriver.h"
#include "source/CellAttributesModel.h"
#include "source/ColourWheelModel.h"
#include "source/FeFixture.h"
#include "source/FixtureListView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QSpinBox>
#include <QTableView>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

using window_test::Describe;

// Every node's text, indented by depth, then each fixture's stored form.
std::vector<std::string> Snapshot(std::vector<FixtureNode*> const& fixtures)
{
    std::vector<std::string> lines;
    const std::function<void(QStandardItem*, int)> walk = [&](QStandardItem* item, int depth) {
        lines.push_back(std::string(std::size_t(depth) * 2, ' ') + item->text().toStdString());
        for (int row = 0; row < item->rowCount(); ++row)
            walk(item->child(row), depth + 1);
    };
    for (FixtureNode* node : fixtures) {
        // As the tree shows it expanded whole.
        ws_test::BuildAll(node);
        walk(node, 0);
        lines.push_back(fe_test::Json(*dynamic_cast<lxe::FixtureClass*>(node->GetFixtureClass())));
    }
    return lines;
}

// The workspace fixtures as the workspace file stores them.
std::vector<std::string> StoredForms(std::vector<FixtureNode*> const& fixtures)
{
    std::vector<std::string> forms;
    for (FixtureNode* node : fixtures)
        if (!node->IsTemporary())
            forms.push_back(fe_test::Json(*dynamic_cast<lxe::FixtureClass*>(node->GetFixtureClass())));
    return forms;
}

int EnvironmentNumber(char const* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// The model's persistent indexes, which only a model may list.
struct KeptIndexes : QAbstractItemModel {
    using QAbstractItemModel::persistentIndexList;
};

// Empty when every persistent index of the tree model hangs below a node
// that is still in the tree: a freed parent is read by the next row removal.
std::string StaleIndexes(QStandardItemModel& model)
{
    std::set<QStandardItem const*> live;
    const std::function<void(QStandardItem const*)> walk = [&](QStandardItem const* item) {
        live.insert(item);
        for (int row = 0; row < item->rowCount(); ++row)
            if (QStandardItem const* child = item->child(row))
                walk(child);
    };
    walk(model.invisibleRootItem());
    int stale = 0;
    for (QModelIndex const& index : (model.*&KeptIndexes::persistentIndexList)())
        if (index.isValid() && live.count(static_cast<QStandardItem const*>(index.internalPointer())) == 0)
            ++stale;
    return stale == 0 ? std::string() : std::to_string(stale) + " persistent indexes below freed nodes";
}

// Remembers the first removal of rows that began, or ended, while a persistent
// index hung below a freed node: Qt reads that node's memory as it walks the
// indexes. Checked as the removal ends too, before a new node can take the
// freed node's address and hide it.
class RemovalWatch {
public:
    explicit RemovalWatch(QStandardItemModel& model)
    {
        const auto check = [this, &model](char const* when) {
            if (mFound.empty() && !(mFound = StaleIndexes(model)).empty())
                mFound += when;
        };
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, &mContext, [check] {
            check(" as a removal began");
        });
        QObject::connect(
            &model, &QAbstractItemModel::rowsRemoved, &mContext, [check] { check(" as a removal ended"); });
    }
    std::string const& Found() const { return mFound; }

private:
    QObject mContext;
    std::string mFound;
};

// Counts focus moves while the model is mid-removal: a view whose focus moves
// sets its current index, which must not happen while rows are half removed.
class FocusDuringRemovalWatch {
public:
    explicit FocusDuringRemovalWatch(QStandardItemModel& model)
    {
        QObject::connect(
            &model, &QAbstractItemModel::rowsAboutToBeRemoved, &mContext, [this] { mRemoving = true; });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &mContext, [this] { mRemoving = false; });
        QObject::connect(
            qApp, &QApplication::focusChanged, &mContext, [this] { mMoves += mRemoving ? 1 : 0; });
    }
    int Moves() const { return mMoves; }

private:
    QObject mContext;
    bool mRemoving = false;
    int mMoves = 0;
};

// One top-level row in and out: the removal asks every persistent index for its parent.
void ProbeRowRemoval(QStandardItemModel& model)
{
    const int row = model.rowCount();
    model.insertRow(row);
    model.removeRow(row);
}

// The children a node shows: none while they wait to be built (a preview's),
// when the model must still say it has some.
int ShownChildren(QStandardItem const* node, int items, std::ostringstream& out)
{
    auto const* lazy = dynamic_cast<ChildNodesOnDemand const*>(node);
    if (lazy == nullptr || lazy->ChildNodesBuilt())
        return items;
    if (node->model()->hasChildren(node->index()) != (items > 0))
        out << Describe(node) << ": the model hides its " << items << " children to come; ";
    return 0;
}

// Empty when each node has one child per mode, cell, attribute and wheel of
// its document, or none yet where they wait to be built.
std::string TreeMismatch(FixtureNode& fixtureNode)
{
    Fe::Fixture& fixture = fixtureNode.GetEditFixture();
    std::ostringstream out;
    const int modes = int(fixture.GetModeCount());
    const int wheels = fixture.GetAttributeValueListCount();
    AttrValuesNode const* wheelsNode = fixtureNode.GetWheelsNode();
    // The group's own life is not this check's business, only its rows.
    const int rows = modes + (wheels > 0 || wheelsNode != nullptr ? 1 : 0);
    if (fixtureNode.rowCount() != ShownChildren(&fixtureNode, rows, out))
        out << fixtureNode.rowCount() << " rows for " << modes << " modes and " << wheels << " wheels; ";
    for (int row = 0; row < std::min(modes, fixtureNode.rowCount()); ++row) {
        Fe::Mode const* mode = fixture.GetMode(unsigned(row));
        QStandardItem const* modeNode = fixtureNode.child(row);
        if (modeNode->rowCount() != ShownChildren(modeNode, int(mode->GetCellCount()), out)) {
            out << Describe(modeNode) << ": " << modeNode->rowCount() << " nodes for " << mode->GetCellCount()
                << " cells; ";
            continue;
        }
        for (int cell = 0; cell < modeNode->rowCount(); ++cell) {
            const int attributes = ShownChildren(
                modeNode->child(cell), int(mode->GetCell(unsigned(cell))->mAttributes.size()), out);
            if (modeNode->child(cell)->rowCount() != attributes)
                out << Describe(modeNode->child(cell)) << ": " << modeNode->child(cell)->rowCount()
                    << " nodes for " << attributes << " attributes; ";
        }
    }
    if (wheelsNode != nullptr && wheelsNode->rowCount() != ShownChildren(wheelsNode, wheels, out))
        out << wheelsNode->rowCount() << " wheel nodes for " << wheels << " wheels; ";
    return out.str();
}

class EditingSessionTest : public window_test::WindowTest {
protected:
    void Type(char const* edit, QString const& text)
    {
        auto* line = panel_test::Child<QLineEdit>(*mWindow->GetEditorPanel(), edit);
        ASSERT_NE(line, nullptr);
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, text);
        Settle();
    }

    // A user's edit of a table cell: what the delegate writes into the panel's model.
    void EditTable(char const* table, int row, int column, QVariant const& value)
    {
        auto* view = panel_test::Child<QTableView>(*mWindow->GetEditorPanel(), table);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->model()->setData(view->model()->index(row, column), value, Qt::EditRole))
            << table << " " << row << "/" << column;
        Settle();
    }

    void PickColour(int row, QColor const& colour)
    {
        const bool shown =
            ks::test::DriveModal([&] { DoubleClickRow("tableView", row, ColourWheelModel::kSwatch); },
                                 [&](QDialog& dialog) {
                                     static_cast<QColorDialog&>(dialog).setCurrentColor(colour);
                                     dialog.accept();
                                 });
        EXPECT_TRUE(shown);
        Reactivate();
        Settle();
    }

    void SaveWorkspaceByKey()
    {
        QTest::keyClick(&Tree(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(shell_test::WaitFor([this] { return !mWindow->IsSavingWorkspace(); }));
        Settle();
    }

    // Empty when the workspace file holds the tree's permanent fixtures.
    std::string SavedDiffers()
    {
        if (!shell_test::SaveWorkspace(*mWindow))
            return "the workspace was not saved";
        QFile file(WorkspacePath());
        if (!file.open(QIODevice::ReadOnly))
            return "no workspace file";
        const QByteArray bytes = file.readAll();
        const lxe::WorkspaceFileContent content =
            lxe::WorkspaceFile::Decode(bytes.constData(), std::size_t(bytes.size()));
        const std::vector<std::string> tree = StoredForms(Fixtures());
        std::vector<std::string> saved;
        for (COMPtr<lxe::FixtureClass> const& fixtureClass : content.mClasses)
            saved.push_back(fe_test::Json(*fixtureClass));
        if (saved == tree)
            return std::string();
        return "saved " + std::to_string(saved.size()) + " fixtures for " + std::to_string(tree.size());
    }

    // ---- while the workspace file is read

    // "F0" to "F11" of Acme.
    static std::vector<COMPtr<lxe::FixtureClass>> Twelve()
    {
        std::vector<COMPtr<lxe::FixtureClass>> made;
        for (int index = 0; index < 12; ++index)
            made.push_back(ws_test::CheckedClass(("F" + std::to_string(index)).c_str()));
        return made;
    }

    // The classes as the workspace file, read by a shown window that holds
    // the read after three of them: "F8" is still in the reader.
    void OpenWhileRead(std::vector<COMPtr<lxe::FixtureClass>> const& stored,
                       QString const& email = QStringLiteral("user@example.com"))
    {
        StoreWorkspaceFile(stored);
        mHold = std::make_unique<ws_test::ReadHold>(3);
        Open(email);
        EXPECT_TRUE(mHold->WaitHolding());
    }

    // The nodes built so far: asking for all of them would end the read.
    std::vector<FixtureNode*> Built() const { return Model().GetBuiltFixtureNodes(); }

    // The read let go of, read whole and every node built.
    void FinishTheRead()
    {
        mHold->Release();
        ASSERT_TRUE(shell_test::WaitFor([this] { return !Model().IsReading(); }));
        Settle();
    }

    // A box that waits for the rest of the read: the read is let go of.
    void ReleaseInTheBox(shell_test::ModalScript& script)
    {
        script.Then([this](QWidget& box) {
            EXPECT_EQ(box.windowTitle(), "Reading the Workspace");
            mHold->Release();
        });
    }

    // The fixture as the user meets it outside the workspace file: its GUID
    // under another name, with a mode of no cell, which fails the check.
    static COMPtr<lxe::FixtureClass> ElsewhereOf(lxe::FixtureClass const& read, char const* name)
    {
        auto fixture = fe_test::FixtureWithMode();
        fixture->mName = CAF::String(name);
        fixture->mGuid = read.mClassId;
        return ws_test::ClassOf(*fixture);
    }

    // The node of the GUID, null when there is none; the test fails when there are more.
    FixtureNode* OnlyNodeOf(sys::ClassId const& guid)
    {
        std::vector<FixtureNode*> found;
        for (FixtureNode* node : Fixtures())
            if (node->GetEditFixture().mGuid == guid)
                found.push_back(node);
        EXPECT_LE(found.size(), 1u) << "one GUID shown " << found.size() << " times";
        return found.empty() ? nullptr : found.front();
    }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (FixtureNode* node : Fixtures())
            names.push_back(fe_test::Utf8(node->GetEditFixture().mName));
        return names;
    }

    std::vector<std::string> SavedNames()
    {
        QFile file(WorkspacePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::vector<std::string> names;
        std::set<std::string> guids;
        for (COMPtr<lxe::FixtureClass> const& fixtureClass :
             lxe::WorkspaceFile::Decode(bytes.constData(), std::size_t(bytes.size())).mClasses) {
            names.push_back(fe_test::Utf8(fixtureClass->mName.Str()));
            EXPECT_TRUE(guids.insert(fixtureClass->mClassId.c_str()).second)
                << "saved twice: " << names.back();
        }
        return names;
    }

    std::unique_ptr<ws_test::ReadHold> mHold;
};

TEST_F(EditingSessionTest, AFixtureBuiltThroughThePanelsSurvivesARestart)
{
    Open();
    QTest::keyClick(&Tree(), Qt::Key_N, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(Fixtures().size(), 1u);
    FixtureNode* fixture = Fixtures().front();
    ASSERT_NE(Shown<FixtureWidget>(), nullptr);
    Type("mModelTextBox", "Par 64");

    // A wheel with two named colours.
    ClickButton("addWheel");
    ASSERT_NE(Shown<WheelWidget>(), nullptr);
    Type("name", "Colours");
    ClickButton("addButton");
    ClickButton("addButton");
    PickColour(0, QColor(255, 0, 0));
    PickColour(1, QColor(0, 0, 255));
    ClickButton("doneButton");
    ASSERT_NE(Shown<FixtureWidget>(), nullptr);

    // A mode with a cell of an 8-bit intensity, a 16-bit pan and a colour wheel.
    ClickButton("addMode");
    ASSERT_NE(Shown<ModeWidget>(), nullptr);
    Type("modeName", "Standard");
    ClickButton("addCellButton");
    ASSERT_NE(Shown<CellWidget>(), nullptr);
    Type("cellNameLineEdit", "Head");
    const int defaults = Shown<CellWidget>()->findChild<QTableView*>("tableView")->model()->rowCount();
    for (int added = 0; added < 3; ++added)
        ClickButton("pushButton");
    EditTable("tableView", defaults, CellAttributesModel::kAttribute, 1u);
    EditTable("tableView", defaults + 1, CellAttributesModel::kAttribute, 3u);
    EditTable("tableView", defaults + 1, CellAttributesModel::kNumChannels, 2);
    ASSERT_NE(Shown<CellWidget>(), nullptr);

    // Duplicate the mode from the tree's menu, paste the cell into the copy, delete and rename there.
    Tree().expandAll();
    QStandardItem* standard = fixture->child(0);
    ASSERT_TRUE(ContextMenu(standard, "Duplicate Mode"));
    Tree().expandAll();
    ASSERT_EQ(fixture->GetEditFixture().GetModeCount(), 2u);
    QStandardItem* copy = fixture->child(1);
    ClickTree(fixture->child(0)->child(0));
    TreeKey(Qt::Key_C, Qt::ControlModifier);
    ClickTree(copy);
    TreeKey(Qt::Key_V, Qt::ControlModifier);
    Tree().expandAll();
    ASSERT_EQ(copy->rowCount(), 2);
    ClickTree(copy->child(0)->child(0));
    ASSERT_NE(Shown<AttributesWidget>(), nullptr);
    TreeKey(Qt::Key_Delete);
    ClickTree(copy);
    Type("modeName", "Extended");
    EXPECT_EQ(Disagreement(), "");

    Fe::Fixture& edited = fixture->GetEditFixture();
    EXPECT_EQ(fe_test::Utf8(edited.mName), "Par 64");
    EXPECT_EQ(fe_test::Utf8(edited.GetMode(0)->mName), "Standard");
    EXPECT_EQ(fe_test::Utf8(edited.GetMode(1)->mName), "Extended");
    Fe::Cell const& head = *edited.GetMode(0)->GetCell(0);
    EXPECT_EQ(fe_test::Utf8(head.mName), "Head");
    ASSERT_EQ(head.mAttributes.size(), std::size_t(defaults + 3));
    Fe::Attribute const& pan = head.mAttributes[std::size_t(defaults) + 1];
    EXPECT_EQ(pan.mType, lxe::AttributeType(3));
    EXPECT_EQ(pan.mNumChannels, 2);
    EXPECT_TRUE(Fe::IsDefinedChannel(pan.mFine));
    EXPECT_NE(pan.mFine, pan.mCoarse);
    EXPECT_EQ(fe_test::Utf8(head.mAttributes[std::size_t(defaults) + 2].mWheelRef), "Colours");
    EXPECT_EQ(edited.GetMode(1)->GetCell(0)->mAttributes.size(), std::size_t(defaults + 2));
    EXPECT_GT(edited.GetMode(1)->GetCell(1)->mAttributes.GetMinChannel(), head.mAttributes.GetMaxChannel());
    Fe::AttributeValuesList const& wheel = *edited.GetAttributeValueListAt(0);
    EXPECT_EQ(fe_test::Utf8(wheel.mName), "Colours");
    ASSERT_EQ(wheel.mRanges.size(), 2u);
    EXPECT_EQ(fe_test::Utf8(wheel.mRanges[0].GetDescription()), "Red");
    EXPECT_EQ(fe_test::Utf8(wheel.mRanges[1].GetDescription()), "Blue");

    SaveWorkspaceByKey();
    const std::vector<std::string> before = Snapshot(Fixtures());
    Close();
    Open();
    EXPECT_EQ(Snapshot(Fixtures()), before);
}

// A file of another program with two wheels of one name opens with both,
// takes an edit of the second and keeps both through a save and a restart.
TEST_F(EditingSessionTest, TwoWheelsOfOneNameFromAFileSurviveARestart)
{
    const QString path = DataPath(QStringLiteral("gobos.json"));
    ASSERT_TRUE(fe_test::WriteTwoWheelsOfOneName(path, &lxe::FixtureClass::WriteJSON));
    Open();
    shell_test::ModalScript script;
    script.Then([&](QWidget& widget) {
        auto& dialog = static_cast<QFileDialog&>(widget);
        dialog.selectFile(path);
        static_cast<QDialog&>(dialog).accept();
    });
    shell_test::Action(*mWindow, "mActionOpen")->trigger();
    ASSERT_TRUE(script.Done());
    Reactivate();
    ASSERT_EQ(Fixtures().size(), 1u);
    const auto wheelNodes = [this] {
        Tree().expandAll();
        QStringList texts;
        AttrValuesNode const* wheels = Fixtures().front()->GetWheelsNode();
        for (int row = 0; wheels != nullptr && row < wheels->rowCount(); ++row)
            texts << wheels->child(row)->text();
        return texts;
    };
    EXPECT_EQ(wheelNodes(), (QStringList{"Gobos", "Gobos"}));
    EXPECT_EQ(fe_test::WheelSlots(Fixtures().front()->GetEditFixture()), fe_test::kTwoGoboWheels);

    Tree().expandAll();
    ClickTree(Fixtures().front()->GetWheelsNode()->child(1));
    ASSERT_NE(Shown<WheelWidget>(), nullptr);
    EditTable("tableView", 0, ColourWheelModel::kName, QStringLiteral("Rings"));
    const fe_test::WheelSlotNames edited = {{"Gobos", {"Open", "Star"}}, {"Gobos", {"Rings"}}};
    EXPECT_EQ(fe_test::WheelSlots(Fixtures().front()->GetEditFixture()), edited);

    SaveWorkspaceByKey();
    EXPECT_EQ(SavedDiffers(), "");
    Close();
    Open();
    ASSERT_EQ(Fixtures().size(), 1u);
    EXPECT_EQ(wheelNodes(), (QStringList{"Gobos", "Gobos"}));
    EXPECT_EQ(fe_test::WheelSlots(Fixtures().front()->GetEditFixture()), edited);
}

// After a restart, with clicks and keys only: the fixture read from the
// workspace expanded with "*", its cell deleted, two library fixtures viewed.
// Every node below the read fixture belongs to the tree's model, so the
// deletion reaches the view, which keeps no index of the freed cell node for
// the previews' rows to trip over.
TEST_F(EditingSessionTest, DeletingBelowAFixtureReadAtStartUpLeavesNoIndexOfAFreedNode)
{
    Open();
    AddFixture(ws_test::CheckedClass().Get());
    SaveWorkspaceByKey();
    Close();
    Open();
    CacheInLibrary({ws_test::CheckedClass("Viewed A"), ws_test::CheckedClass("Viewed B")});
    ASSERT_EQ(Fixtures().size(), 1u);
    FixtureNode* spot = Fixtures().front();
    EXPECT_EQ(model_test::NodesOutsideModel(Model()), "");

    ClickTree(spot);
    TreeKey(Qt::Key_Asterisk);
    // The row the view shows, found as the view finds it: not through the node.
    const QModelIndex cell = Model().index(0, 0, Model().index(0, 0, spot->index()));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier, Tree().visualRect(cell).center());
    Settle();
    ASSERT_NE(Shown<CellWidget>(), nullptr);
    TreeKey(Qt::Key_Delete);
    EXPECT_EQ(spot->GetEditFixture().GetMode(0)->GetCellCount(), 0u);
    ASSERT_EQ(StaleIndexes(Model()), "");
    EXPECT_EQ(mWindow->GetSelectedTreeItem(), spot->child(0));
    EXPECT_EQ(Disagreement(), "");

    ClickLibraryRow(QStringLiteral("Acme"), QStringLiteral("Viewed A ("), Qt::MatchStartsWith);
    ClickLibraryRow(QStringLiteral("Acme"), QStringLiteral("Viewed B ("), Qt::MatchStartsWith);
    ASSERT_EQ(Fixtures().size(), 2u);
    EXPECT_TRUE(Fixtures().back()->IsTemporary());
    EXPECT_EQ(StaleIndexes(Model()), "");
    EXPECT_EQ(model_test::NodesOutsideModel(Model()), "");
    EXPECT_EQ(Disagreement(), "");
}

// A count typed into a library preview's mode panel and not yet committed,
// then another fixture added, also in ways that leave the focus in the field:
// the count commits before the preview would be replaced, which makes the
// preview part of the workspace, so it stays with the count.
TEST_F(EditingSessionTest, ACountPendingInAPreviewIsKeptWhenAnotherFixtureArrives)
{
    const COMPtr<lxe::FixtureClass> dropped = ws_test::CheckedClass("Dropped");
    const COMPtr<lxe::FixtureClass> viewed = ws_test::CheckedClass("Viewed A");
    const COMPtr<lxe::FixtureClass> next = ws_test::CheckedClass("Viewed B");
    const std::pair<char const*, std::function<void(QWidget&)>> kArrivals[] = {
        {"another library row clicked",
         [this](QWidget&) {
             ClickLibraryRow(QStringLiteral("Acme"), QStringLiteral("Viewed B ("), Qt::MatchStartsWith);
         }},
        {"Ctrl+N", [](QWidget& field) { QTest::keyClick(&field, Qt::Key_N, Qt::ControlModifier); }},
        {"a fixture dropped on the tree",
         [&](QWidget&) {
             QMimeData data;
             data.setData(QStringLiteral("kestravo/fixture"), FixtureListView::DragPayload(*dropped));
             shell_test::DropOn(*Tree().viewport(), data, Tree().viewport()->rect().center());
         }},
    };
    for (auto const& [arrival, arrive] : kArrivals) {
        SCOPED_TRACE(arrival);
        Open();
        CacheInLibrary({viewed, next});
        ClickLibraryRow(QStringLiteral("Acme"), QStringLiteral("Viewed A ("), Qt::MatchStartsWith);
        ASSERT_EQ(Fixtures().size(), 1u);
        FixtureNode* preview = Fixtures().front();
        ASSERT_TRUE(preview->IsTemporary());
        Tree().expandAll();
        ClickTree(preview->child(0));
        auto* count = panel_test::Child<QSpinBox>(*mWindow->GetEditorPanel(), "numChannels");
        ASSERT_NE(count, nullptr);
        count->setFocus();
        count->selectAll();
        QTest::keyClicks(count, "24");
        ASSERT_TRUE(count->hasFocus());

        arrive(*count);
        Settle();
        ASSERT_EQ(Fixtures().size(), 2u);
        EXPECT_EQ(Fixtures().front(), preview);
        EXPECT_FALSE(preview->IsTemporary());
        EXPECT_EQ(preview->GetEditFixture().GetMode(0)->mNumChannels, 24u);
        EXPECT_EQ(StaleIndexes(Model()), "");
        EXPECT_EQ(Disagreement(), "");
        Close();
    }
}

// The preview's own fixture arriving again while a count is typed in its mode
// panel: dragged from the library onto the tree, or opened by the integrity
// scan that the user started before clicking it in the library. The count
// commits first and keeps the preview in the workspace, so the arrival selects
// it: one fixture of that GUID, with the count.
TEST_F(EditingSessionTest, ThePreviewsOwnFixtureArrivingWhileACountIsTypedIsSelectedNotAddedTwice)
{
    GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", true);
    // A mode without cells fails the check, so the scan opens the fixture.
    std::unique_ptr<Fe::Fixture> failing = fe_test::FixtureWithMode();
    failing->mName = CAF::String("Viewed A");
    const COMPtr<lxe::FixtureClass> viewed = ws_test::ClassOf(*failing);
    for (bool const byScan : {false, true}) {
        SCOPED_TRACE(byScan ? "opened by the integrity scan" : "dropped from the library");
        Open(QStringLiteral("admin@tolmiragroup.com"));
        CacheInLibrary({viewed});
        if (byScan) {
            ASSERT_TRUE(ks::test::DriveModal(
                [this] { shell_test::Action(*mWindow, "mActionIntegrityTestCloud")->trigger(); },
                [](QDialog& dialog) {
                    dialog.findChild<QCheckBox*>(QStringLiteral("openFailedCheckBox"))->setChecked(true);
                    dialog.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
                }));
        }
        // No event runs from here to the arrival, so the scan's first batch comes after the typing.
        mWindow->OnClickedFixtureLibraryFixture(viewed.Get());
        ASSERT_EQ(Fixtures().size(), 1u);
        FixtureNode* preview = Fixtures().front();
        ASSERT_TRUE(preview->IsTemporary());
        Tree().expand(preview->index());
        Tree().selectionModel()->setCurrentIndex(
            preview->child(0)->index(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        auto* count = panel_test::Child<QSpinBox>(*mWindow->GetEditorPanel(), "numChannels");
        ASSERT_NE(count, nullptr);
        count->setFocus();
        count->selectAll();
        QTest::keyClicks(count, "24");

        if (byScan) {
            ASSERT_TRUE(shell_test::WaitFor([this] {
                return shell_test::LogText(*mWindow).contains("1 out of 1 failed.");
            })) << shell_test::LogText(*mWindow).toStdString();
        } else {
            ASSERT_TRUE(count->hasFocus());
            QMimeData data;
            data.setData(QStringLiteral("kestravo/fixture"), FixtureListView::DragPayload(*viewed));
            shell_test::DropOn(*Tree().viewport(), data, Tree().viewport()->rect().center());
        }
        Settle();
        EXPECT_EQ(Fixtures().size(), 1u);
        ASSERT_EQ(Fixtures().front(), preview);
        EXPECT_FALSE(preview->IsTemporary());
        EXPECT_EQ(preview->GetEditFixture().GetMode(0)->mNumChannels, 24u);
        EXPECT_EQ(mWindow->GetSelectedTreeItem(), preview);
        EXPECT_EQ(Disagreement(), "");
        Close();
    }
}

// The manufacturer name dialog of a fixture's panel takes what the user types
// from the moment it shows: the focus is in its name field, whose proposed
// name the typing replaces.
TEST_F(EditingSessionTest, TheManufacturerNameDialogTakesTypingInItsNameField)
{
    GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", true);
    Open(QStringLiteral("admin@tolmiragroup.com"));
    FixtureNode* spot = AddFixture(ws_test::CheckedClass().Get());
    ClickTree(spot);
    ASSERT_NE(Shown<FixtureWidget>(), nullptr);
    std::string focused;
    const bool shown = ks::test::DriveModal([this] { ClickButton("mNewManufacturer"); },
                                            [&](QDialog& dialog) {
                                                QWidget* focus = QApplication::focusWidget();
                                                focused = focus == nullptr ? "nothing"
                                                                           : focus->metaObject()->className()
                                                        + (" " + focus->objectName().toStdString());
                                                auto* name = dialog.findChild<QComboBox*>("cbManufacturers");
                                                EXPECT_TRUE(name != nullptr && name->hasFocus()) << focused;
                                                // Keys elsewhere could open a second dialog.
                                                if (focus == nullptr || !dialog.isAncestorOf(focus))
                                                    return dialog.reject();
                                                QTest::keyClicks(focus, "Brand New");
                                                QTest::keyClick(focus, Qt::Key_Return);
                                                if (dialog.isVisible())
                                                    dialog.reject();
                                            });
    ASSERT_TRUE(shown);
    Reactivate();
    EXPECT_EQ(fe_test::Utf8(spot->GetEditFixture().mManufacturer), "Brand New") << "focus in " << focused;
}

// A fixture's only wheel cut (copied, then deleted, which takes the Wheels
// group with it) and pasted back from the fixture's menu, then kept through
// a restart.
TEST_F(EditingSessionTest, AFixturesOnlyWheelCutAndPastedBackSurvivesARestart)
{
    Open();
    FixtureNode* spot = AddFixture(ws_test::CheckedClass().Get());
    Tree().expandAll();
    ClickTree(spot->GetWheelsNode()->child(0));
    ASSERT_NE(Shown<WheelWidget>(), nullptr);
    TreeKey(Qt::Key_C, Qt::ControlModifier);
    TreeKey(Qt::Key_Delete);
    ASSERT_EQ(spot->GetWheelsNode(), nullptr);
    ClickTree(spot);

    ASSERT_TRUE(ContextMenu(spot, QStringLiteral("Paste Wheel")));
    Tree().expandAll();
    ASSERT_NE(spot->GetWheelsNode(), nullptr);
    ASSERT_EQ(spot->GetWheelsNode()->rowCount(), 1);
    EXPECT_EQ(spot->GetWheelsNode()->child(0)->text(), "Colour copy");
    EXPECT_EQ(model_test::NodesOutsideModel(Model()), "");
    EXPECT_EQ(StaleIndexes(Model()), "");
    EXPECT_EQ(Disagreement(), "");
    Tree().expandAll();
    ClickTree(spot->GetWheelsNode()->child(0));
    EXPECT_NE(Shown<WheelWidget>(), nullptr);

    SaveWorkspaceByKey();
    Close();
    Open();
    ASSERT_EQ(Fixtures().size(), 1u);
    Tree().expandAll();
    ASSERT_NE(Fixtures().front()->GetWheelsNode(), nullptr);
    EXPECT_EQ(Fixtures().front()->GetWheelsNode()->child(0)->text(), "Colour copy");
}

// A right-click on a cell's expand arrow opens the cell's menu and leaves the
// highlight, and the panel, on another node: what the menu adds goes where the
// menu was opened, never into the item whose panel is shown.
TEST_F(EditingSessionTest, AMenuOpenedOnAnExpandArrowAddsWhereItWasOpened)
{
    struct Case {
        char const* entry;
        int shownDepth; // 1 for the first mode, 2 for its cell
    };
    for (Case const& test : {Case{"Paste Attribute", 2}, Case{"Duplicate Cell", 1}}) {
        SCOPED_TRACE(test.entry);
        Open();
        std::unique_ptr<Fe::Fixture> fixture = ws_test::SampleFixture();
        auto* wide = new Fe::Mode(*fixture->GetMode(0));
        wide->mName = CAF::String("Wide");
        fixture->mModes.Add(wide);
        FixtureNode* spot = AddFixture(ws_test::ClassOf(*fixture).Get());
        Tree().expandAll();
        ClickTree(spot->child(0)->child(0)->child(0));
        TreeKey(Qt::Key_C, Qt::ControlModifier);
        QStandardItem* shown = test.shownDepth == 1 ? spot->child(0) : spot->child(0)->child(0);
        ClickTree(shown);
        Fe::Fixture& edited = spot->GetEditFixture();
        const std::size_t shownAttributes = edited.GetMode(0)->GetCell(0)->mAttributes.size();
        const unsigned int wideCells = edited.GetMode(1)->GetCellCount();

        ASSERT_TRUE(ContextMenu(spot->child(1)->child(0), test.entry, true));
        EXPECT_EQ(mWindow->GetSelectedTreeItem(), shown);
        EXPECT_EQ(TreeMismatch(*spot), "");
        EXPECT_EQ(edited.GetMode(0)->GetCellCount(), 1u);
        EXPECT_EQ(edited.GetMode(0)->GetCell(0)->mAttributes.size(), shownAttributes);
        const bool cellAdded = test.shownDepth == 1;
        EXPECT_EQ(edited.GetMode(1)->GetCellCount(), wideCells + (cellAdded ? 1 : 0));
        EXPECT_EQ(edited.GetMode(1)->GetCell(0)->mAttributes.size(), shownAttributes + (cellAdded ? 0 : 1));
        EXPECT_EQ(Disagreement(), "");
        Close();
    }
}

// Spot with the modes Basic (one cell) and Wide (three, the second unnamed),
// and the wheels Colour and Gobo: a preview builds no cell, attribute or
// wheel node until they are needed.
std::unique_ptr<Fe::Fixture> TwoModeFixture()
{
    std::unique_ptr<Fe::Fixture> fixture = ws_test::SampleFixture();
    auto* wide = new Fe::Mode(*fixture->GetMode(0));
    wide->mName = CAF::String("Wide");
    wide->AddCell(fe_test::CellOf({fe_test::Channels(1, 1, 4)}, ""));
    wide->AddCell(fe_test::CellOf({fe_test::Channels(1, 1, 5)}, "Last"));
    fixture->mModes.Add(wide);
    fixture->Add(fe_test::Wheel("Gobo"));
    return fixture;
}

// A wheel, a cell or a mode chosen in the panels of a preview the user never
// expanded is selected with its panel, as in a fixture of the workspace.
TEST_F(EditingSessionTest, APreviewsNodesChosenInItsPanelsAreSelectedBeforeTheyWereExpanded)
{
    const COMPtr<lxe::FixtureClass> viewed = ws_test::ClassOf(*TwoModeFixture());
    struct Case {
        char const* name;
        std::function<void(FixtureNode&)> choose;
        char const* selected;
    };
    const Case cases[] = {
        {"a wheel double-clicked in the fixture's panel",
         [this](FixtureNode&) { DoubleClickRow("wheelList", 1); },
         "Fixtures / Spot, Acme / Wheels / Gobo"},
        {"a wheel added in the fixture's panel",
         [this](FixtureNode&) { ClickButton("addWheel"); },
         "Fixtures / Spot, Acme / Wheels / Wheel 1"},
        {"a cell double-clicked in a mode's panel",
         [this](FixtureNode&) {
             DoubleClickRow("modeList", 1);
             DoubleClickRow("cellList", 2);
         },
         "Fixtures / Spot, Acme / Mode: Wide - DMX:6 / Cell 3: Last"},
        {"a cell added in a mode's panel",
         [this](FixtureNode&) {
             DoubleClickRow("modeList", 1);
             ClickButton("addCellButton");
         },
         "Fixtures / Spot, Acme / Mode: Wide - DMX:6 / Cell 4: Main"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        CacheInLibrary({viewed});
        ClickLibraryRow(QStringLiteral("Acme"), QStringLiteral("Spot ("), Qt::MatchStartsWith);
        ASSERT_EQ(Fixtures().size(), 1u);
        FixtureNode& preview = *Fixtures().front();
        ASSERT_TRUE(preview.IsTemporary());
        ASSERT_NE(Shown<FixtureWidget>(), nullptr);
        c.choose(preview);
        EXPECT_EQ(Describe(mWindow->GetSelectedTreeItem()), c.selected);
        EXPECT_EQ(Disagreement(), "");
        EXPECT_EQ(TreeMismatch(preview), "");
        Close();
    }
}

// A preview edited in its panel joins the workspace whole: the save writes
// its document as the panels left it, with the unnamed cell named as a
// workspace fixture's node names it, and after a restart the tree shows what
// the preview showed once expanded.
TEST_F(EditingSessionTest, APreviewEditedInItsPanelIsSavedWholeAndShowsTheSameAfterARestart)
{
    Open();
    CacheInLibrary({ws_test::ClassOf(*TwoModeFixture())});
    ClickLibraryRow(QStringLiteral("Acme"), QStringLiteral("Spot ("), Qt::MatchStartsWith);
    ASSERT_EQ(Fixtures().size(), 1u);
    ASSERT_NE(Shown<FixtureWidget>(), nullptr);
    Type("mModelTextBox", "Spot 2");
    FixtureNode* edited = Fixtures().front();
    EXPECT_FALSE(edited->IsTemporary());
    EXPECT_EQ(SavedDiffers(), "");
    Tree().expandAll();
    const std::vector<std::string> shown = Snapshot(Fixtures());
    EXPECT_EQ(fe_test::Utf8(edited->GetEditFixture().GetMode(1)->GetCell(1)->mName), "Cell 2");

    Close();
    Open();
    Tree().expandAll();
    EXPECT_EQ(Snapshot(Fixtures()), shown);
}

// Each way a fixture reaches the workspace, taken while the workspace file's
// copy of it is still in the reader: the outcome is what it is after the
// read. An add for good waits for the rest of the file and selects the file's
// fixture; a preview the user edited (committed with Enter, or by the
// arrival itself) stays the one node of its GUID, and one the user then
// deleted stays deleted; so does the file's fixture renamed or deleted just
// after the read. Then a save, its file decoded, and a second read: every
// GUID once. After the read and after the save the library lists what a
// fresh read of its stores lists.
TEST_F(EditingSessionTest, AFixtureStillInTheReaderEndsAsOneNodeWhateverAddsIt)
{
    GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", true);
    const QString admin = QStringLiteral("admin@tolmiragroup.com");
    const QString file = DataPath(QStringLiteral("F8 opened.ksfix"));
    struct Case {
        const char* name;
        std::function<void(lxe::FixtureClass& cached)> act;
        // What "F8" is called afterwards (null: it is gone), and whether its
        // node stands below the file's others.
        const char* kept;
        bool last;
    };
    const auto dropFile = [this, &file](lxe::FixtureClass&) {
        shell_test::ModalScript script;
        ReleaseInTheBox(script);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        shell_test::DropOn(*Tree().viewport(), data, Tree().viewport()->rect().center());
        EXPECT_TRUE(script.WaitDone());
    };
    const auto editPreview = [this](bool enter) {
        return [this, enter](lxe::FixtureClass&) {
            ClickLibraryRow(QStringLiteral("Acme"), QStringLiteral("F8 cached ("), Qt::MatchStartsWith);
            ASSERT_NE(Shown<FixtureWidget>(), nullptr);
            Type("mModelTextBox", "Edited");
            if (enter)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            FinishTheRead();
        };
    };
    const Case cases[] = {
        {"File > Open Fixture",
         [this, &file](lxe::FixtureClass&) {
             shell_test::ModalScript script;
             script.Then([&file](QWidget& dialog) {
                 static_cast<QFileDialog&>(dialog).selectFile(file);
                 static_cast<QDialog&>(dialog).accept();
             });
             ReleaseInTheBox(script);
             shell_test::Action(*mWindow, "mActionOpen")->trigger();
             EXPECT_TRUE(script.WaitDone());
         },
         "F8",
         false},
        {"a file dropped on the tree", dropFile, "F8", false},
        {"a library row dropped on the tree",
         [this](lxe::FixtureClass& cached) {
             shell_test::ModalScript script;
             ReleaseInTheBox(script);
             QMimeData data;
             data.setData(QStringLiteral("kestravo/fixture"), FixtureListView::DragPayload(cached));
             shell_test::DropOn(*Tree().viewport(), data, Tree().viewport()->rect().center());
             EXPECT_TRUE(script.WaitDone());
         },
         "F8",
         false},
        {"a library click, then the name typed with Enter", editPreview(true), "Edited", true},
        {"a library click, then the name typed without Enter", editPreview(false), "Edited", true},
        {"a library click, the name typed with Enter, then Delete Fixture",
         [this](lxe::FixtureClass&) {
             ClickLibraryRow(QStringLiteral("Acme"), QStringLiteral("F8 cached ("), Qt::MatchStartsWith);
             ASSERT_NE(Shown<FixtureWidget>(), nullptr);
             Type("mModelTextBox", "Edited");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             FixtureNode* edited = Built().back();
             ASSERT_FALSE(edited->IsTemporary());
             const bool asked = ks::test::DriveModal(
                 [&] { EXPECT_TRUE(ContextMenu(edited, "Delete Fixture")); },
                 [](QDialog& box) { static_cast<QMessageBox&>(box).button(QMessageBox::Yes)->click(); },
                 60000);
             EXPECT_TRUE(asked);
             ASSERT_TRUE(Model().IsReading()) << "the read ended before the delete";
         },
         nullptr,
         false},
        {"the read ended, then F8 renamed in its panel",
         [this](lxe::FixtureClass& cached) {
             FinishTheRead();
             ClickTree(OnlyNodeOf(cached.mClassId));
             ASSERT_NE(Shown<FixtureWidget>(), nullptr);
             Type("mModelTextBox", "Renamed");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         },
         "Renamed",
         false},
        {"the read ended, then F8 deleted",
         [this](lxe::FixtureClass& cached) {
             FinishTheRead();
             FixtureNode* read = OnlyNodeOf(cached.mClassId);
             const bool asked = ks::test::DriveModal(
                 [&] { EXPECT_TRUE(ContextMenu(read, "Delete Fixture")); },
                 [](QDialog& box) { static_cast<QMessageBox&>(box).button(QMessageBox::Yes)->click(); },
                 60000);
             EXPECT_TRUE(asked);
         },
         nullptr,
         false},
        {"the integrity scan opening what fails",
         [this](lxe::FixtureClass&) {
             shell_test::ModalScript script;
             script.Then([](QWidget& dialog) {
                 dialog.findChild<QCheckBox*>(QStringLiteral("openFailedCheckBox"))->setChecked(true);
                 dialog.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
             });
             ReleaseInTheBox(script);
             shell_test::Action(*mWindow, "mActionIntegrityTestCloud")->trigger();
             EXPECT_TRUE(script.WaitDone());
             EXPECT_TRUE(
                 shell_test::WaitFor([this] { return shell_test::LogText(*mWindow).contains(" failed."); }));
         },
         "F8",
         false},
    };
    const std::vector<COMPtr<lxe::FixtureClass>> stored = Twelve();
    const COMPtr<lxe::FixtureClass> cached = ElsewhereOf(*stored[8], "F8 cached");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWhileRead(stored, admin);
        ASSERT_TRUE(ElsewhereOf(*stored[8], "F8 opened")->WriteKSFIX(lxe::FromQString(file)));
        CacheInLibrary({cached});
        ASSERT_TRUE(Model().IsReading());

        c.act(*cached);
        mHold->Release();
        ASSERT_TRUE(shell_test::WaitFor([this] { return !Model().IsReading(); }));
        std::vector<std::string> expected;
        for (int index = 0; index < 12; ++index)
            if (index != 8)
                expected.push_back("F" + std::to_string(index));
            else if (c.kept != nullptr && !c.last)
                expected.push_back(c.kept);
        if (c.last)
            expected.push_back(c.kept);
        EXPECT_EQ(Names(), expected);
        FixtureNode* kept = OnlyNodeOf(stored[8]->mClassId);
        ASSERT_EQ(kept != nullptr, c.kept != nullptr);
        if (kept != nullptr) {
            EXPECT_FALSE(kept->IsTemporary());
            EXPECT_EQ(mWindow->GetSelectedTreeItem(), kept);
        }
        EXPECT_EQ(Disagreement(), "");
        EXPECT_EQ(LibraryDiffers(), "");

        ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
        EXPECT_EQ(SavedNames(), expected);
        EXPECT_EQ(LibraryDiffers(), "");
        Close();
        mHold.reset();
        Open(admin);
        ASSERT_TRUE(shell_test::WaitFor([this] { return !Model().IsReading(); }));
        EXPECT_EQ(Names(), expected);
        EXPECT_EQ(OnlyNodeOf(stored[8]->mClassId) != nullptr, c.kept != nullptr);
        Close();
    }
}

// Save Fixture As on a preview of a fixture still in the reader: its file
// copy arrives while the file dialog is open and replaces the preview; the
// fixture the user asked for is written all the same.
TEST_F(EditingSessionTest, SaveFixtureAsOfAPreviewReplacedDuringItsDialogWritesIt)
{
    const std::vector<COMPtr<lxe::FixtureClass>> stored = Twelve();
    OpenWhileRead(stored);
    // It passes the check that Save Fixture As makes first.
    std::unique_ptr<Fe::Fixture> passing = ws_test::SampleFixture("F8 cached");
    passing->mGuid = stored[8]->mClassId;
    CacheInLibrary({ws_test::ClassOf(*passing)});
    ClickLibraryRow(QStringLiteral("Acme"), QStringLiteral("F8 cached ("), Qt::MatchStartsWith);
    FixtureNode* preview = Built().back();
    ASSERT_TRUE(preview->IsTemporary());
    const QPointer<ViewAbleWorkspaceNode> previewAlive(preview);
    const QString path = DataPath(QStringLiteral("saved.ksfix"));
    shell_test::ModalScript script;
    script.Then([&](QWidget& dialog) {
        static_cast<QFileDialog&>(dialog).selectFile(path);
        FinishTheRead();
        EXPECT_TRUE(shell_test::WaitFor([&] { return previewAlive.isNull(); }))
            << "the preview was not replaced";
        static_cast<QDialog&>(dialog).accept();
    });
    shell_test::Action(*mWindow, "mActionSaveAs")->trigger();
    EXPECT_TRUE(script.Done());
    const COMPtr<lxe::FixtureClass> saved(lxe::FixtureClass::ReadKSFIX(lxe::FromQString(path)));
    ASSERT_TRUE(saved.IsValid()) << shell_test::LogText(*mWindow).toStdString();
    EXPECT_EQ(fe_test::Utf8(saved->mName.Str()), "F8 cached");
    EXPECT_EQ(saved->mClassId, stored[8]->mClassId);
}

// Ctrl+N while the workspace file is read: the file names "New Fixture 5"
// in a record still in the reader, and the new fixture is numbered past it.
TEST_F(EditingSessionTest, ANewFixtureDuringTheReadIsNumberedPastTheWholeFile)
{
    std::vector<COMPtr<lxe::FixtureClass>> stored;
    for (int index = 0; index < 10; ++index)
        stored.push_back(
            ws_test::CheckedClass(index == 8 ? "New Fixture 5" : ("F" + std::to_string(index)).c_str()));
    StoreWorkspaceFile(stored);
    mHold = std::make_unique<ws_test::ReadHold>(3);
    Open();
    ASSERT_TRUE(mHold->WaitHolding());
    shell_test::ModalScript script;
    ReleaseInTheBox(script);
    TreeKey(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(script.WaitDone());
    EXPECT_EQ(Describe(mWindow->GetSelectedTreeItem()), "Fixtures / New Fixture 6, Unknown");
    EXPECT_EQ(Names().back(), "New Fixture 6");
}

// The manufacturer name dialog of a preview's panel is open, a name typed,
// when the preview's copy from the workspace file arrives: the copy waits for
// the dialog, whose name makes the preview the workspace's one node of it.
TEST_F(EditingSessionTest, APreviewsManufacturerDialogKeepsItsNameWhenTheFileCopyArrives)
{
    GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", true);
    const std::vector<COMPtr<lxe::FixtureClass>> stored = Twelve();
    OpenWhileRead(stored, QStringLiteral("admin@tolmiragroup.com"));
    CacheInLibrary({ElsewhereOf(*stored[8], "F8 cached")});
    ClickLibraryRow(QStringLiteral("Acme"), QStringLiteral("F8 cached ("), Qt::MatchStartsWith);
    ASSERT_NE(Shown<FixtureWidget>(), nullptr);
    const bool shown =
        ks::test::DriveModal([this] { ClickButton("mNewManufacturer"); },
                             [this](QDialog& dialog) {
                                 QTest::keyClicks(QApplication::focusWidget(), "Brand New");
                                 FinishTheRead();
                                 EXPECT_TRUE(dialog.isVisible()) << "the arrival closed it";
                                 if (dialog.isVisible())
                                     QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                             });
    ASSERT_TRUE(shown);
    Reactivate();
    Settle();
    FixtureNode* kept = OnlyNodeOf(stored[8]->mClassId);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(fe_test::Utf8(kept->GetEditFixture().mManufacturer), "Brand New");
    EXPECT_EQ(fe_test::Utf8(kept->GetEditFixture().mName), "F8 cached");
    EXPECT_FALSE(kept->IsTemporary());
    EXPECT_EQ(Fixtures().size(), 12u);
}

// A fixture added while the workspace file is read stands below the file's
// fixtures, which the fill puts in above it: its row stays in sight, where
// the user sees it once the rows above fill the view, so a click there still
// reaches it.
TEST_F(EditingSessionTest, ARowAddedDuringTheReadStaysWhereTheUserSeesIt)
{
    std::vector<COMPtr<lxe::FixtureClass>> stored;
    for (int index = 0; index < 80; ++index)
        stored.push_back(ws_test::CheckedClass(("F" + std::to_string(index)).c_str()));
    StoreWorkspaceFile(stored);
    mHold = std::make_unique<ws_test::ReadHold>(3);
    Open();
    ASSERT_TRUE(mHold->WaitHolding());
    ASSERT_TRUE(shell_test::WaitFor([this] { return Model().GetRootItem()->rowCount() == 3; }));
    const COMPtr<lxe::FixtureClass> viewed = ws_test::CheckedClass("Viewed");
    mWindow->OnClickedFixtureLibraryFixture(viewed.Get());
    Settle();
    FixtureNode* added = Built().back();
    const QRect seen = Tree().visualRect(added->index());
    ASSERT_TRUE(Tree().viewport()->rect().contains(seen)) << "not shown at first";

    FinishTheRead();
    ASSERT_TRUE(shell_test::WaitFor([this] { return Model().GetRootItem()->rowCount() == 81; }));
    Settle();
    const QRect shown = Tree().visualRect(added->index());
    ASSERT_TRUE(Tree().viewport()->rect().contains(shown)) << "pushed out of sight to " << shown.top();
    EXPECT_GE(shown.top(), seen.top());
    EXPECT_EQ(Tree().indexAt(shown.center()), added->index());
    QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier, shown.center());
    Settle();
    EXPECT_EQ(mWindow->GetSelectedTreeItem(), added);
}

// Where a dialog opens while library previews replace one another behind it.
enum class DialogUnderPreviews { kColourChooser, kManufacturerName, kDeleteConfirmation };

class PreviewDialogThreadTest : public EditingSessionTest,
                                public ::testing::WithParamInterface<DialogUnderPreviews> {};

// Previews replaced under a dialog, then a click on a cell of the preview and
// its Done button: no index of the tree may hang below a freed node.
TEST_P(PreviewDialogThreadTest, PreviewsReplacedUnderADialogLeaveNoIndexBelowAFreedNode)
{
    GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", true);
    Open(QStringLiteral("admin@tolmiragroup.com"));
    model_test::QtWarnings warnings;
    QAbstractItemModelTester tester(&Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    const RemovalWatch removals(Model());
    const FocusDuringRemovalWatch focusMoves(Model());
    FixtureNode* kept = AddFixture(ws_test::ClassOf(*ws_test::SampleFixture("Kept")).Get());
    const COMPtr<lxe::FixtureClass> previews[] = {ws_test::ClassOf(*ws_test::SampleFixture("Viewed A")),
                                                  ws_test::ClassOf(*ws_test::SampleFixture("Viewed B"))};
    mWindow->OnClickedFixtureLibraryFixture(previews[0].Get());
    Settle();
    Tree().expandAll();
    // The pointer rests on a cell of the preview, where the tree takes its hover row from.
    QStandardItem* previewCell = Fixtures().back()->child(0)->child(0);
    QTest::mouseMove(Tree().viewport(), Tree().visualRect(previewCell->index()).center());
    std::function<void()> open;
    switch (GetParam()) {
    case DialogUnderPreviews::kColourChooser:
        ClickTree(Fixtures().back()->GetWheelsNode()->child(0));
        ASSERT_NE(Shown<WheelWidget>(), nullptr);
        open = [this] { DoubleClickRow("tableView", 0, ColourWheelModel::kSwatch); };
        break;
    case DialogUnderPreviews::kManufacturerName:
        ClickTree(Fixtures().back());
        ASSERT_NE(Shown<FixtureWidget>(), nullptr);
        open = [this] { ClickButton("mNewManufacturer"); };
        break;
    case DialogUnderPreviews::kDeleteConfirmation:
        ClickTree(kept);
        open = [this] { TreeKey(Qt::Key_Delete); };
        break;
    }
    const bool shown = ks::test::DriveModal(open, [&](QDialog& dialog) {
        for (int replaced = 0; replaced < 12; ++replaced) {
            mWindow->OnClickedFixtureLibraryFixture(previews[replaced % 2].Get());
            Settle();
        }
        if (dialog.isVisible())
            dialog.reject();
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(focusMoves.Moves(), 0);
    Reactivate();
    Settle();
    EXPECT_EQ(StaleIndexes(Model()), "");

    Tree().expandAll();
    ClickTree(Fixtures().back()->child(0)->child(0));
    ASSERT_NE(Shown<CellWidget>(), nullptr);
    ClickButton("pushButton_2");
    Settle();
    EXPECT_NE(Shown<ModeWidget>(), nullptr);
    EXPECT_EQ(StaleIndexes(Model()), "");
    ProbeRowRemoval(Model());
    EXPECT_EQ(removals.Found(), "");
    EXPECT_EQ(Disagreement(), "");
    for (QString const& line : model_test::QtWarnings::Lines())
        EXPECT_FALSE(line.contains(QLatin1String("FAIL!"))) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, PreviewDialogThreadTest,
                         ::testing::Values(DialogUnderPreviews::kColourChooser,
                                           DialogUnderPreviews::kManufacturerName,
                                           DialogUnderPreviews::kDeleteConfirmation));

// One user action on the window; false when it did not apply.
using Action = std::function<bool(std::mt19937&)>;

class RandomEditingSessionTest : public EditingSessionTest {
protected:
    void SetUp() override
    {
        EditingSessionTest::SetUp();
        GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", true);
    }

    std::vector<QStandardItem*> Nodes(FixtureNode* only = nullptr) const
    {
        std::vector<QStandardItem*> nodes;
        const std::function<void(QStandardItem*)> walk = [&](QStandardItem* item) {
            nodes.push_back(item);
            for (int row = 0; row < item->rowCount(); ++row)
                walk(item->child(row));
        };
        for (FixtureNode* node : Fixtures())
            if (only == nullptr || node == only)
                walk(node);
        return nodes;
    }

    QStandardItem* AnyNode(std::mt19937& random) const
    {
        std::vector<QStandardItem*> nodes = Nodes();
        if (nodes.empty())
            return nullptr;
        return nodes[std::uniform_int_distribution<std::size_t>(0, nodes.size() - 1)(random)];
    }

    template <class Node>
    Node* AnyNodeOf(std::mt19937& random, FixtureNode* only = nullptr) const
    {
        std::vector<Node*> found;
        for (QStandardItem* item : Nodes(only))
            if (auto* node = dynamic_cast<Node*>(item))
                found.push_back(node);
        return found.empty() ? nullptr : found[std::size_t(Below(random, int(found.size())))];
    }

    static int Below(std::mt19937& random, int count)
    {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    }

    template <class T>
    std::vector<T*> PanelChildren() const
    {
        std::vector<T*> found;
        for (T* child : mWindow->GetEditorPanel()->findChildren<T*>())
            if (child->isVisible() && child->isEnabled())
                found.push_back(child);
        return found;
    }

    // A fixture from the library, another from the scan, or a copy of one in the workspace.
    COMPtr<lxe::FixtureClass> SomeClass(std::mt19937& random)
    {
        static char const* const kNames[] = {"Viewed A", "Viewed B", "Scanned"};
        const std::vector<FixtureNode*> fixtures = Fixtures();
        if (!fixtures.empty() && Below(random, 4) == 0) {
            FixtureNode* node = fixtures[std::size_t(Below(random, int(fixtures.size())))];
            return COMPtr<lxe::FixtureClass>(dynamic_cast<lxe::FixtureClass*>(node->GetFixtureClass()));
        }
        return ws_test::ClassOf(*ws_test::SampleFixture(kNames[Below(random, 3)]));
    }

    // Library previews and fixtures the scan opens, arriving behind whatever runs.
    void ReplaceBehind(std::mt19937& random)
    {
        const int count = 1 + Below(random, 12);
        for (int replaced = 0; replaced < count; ++replaced) {
            const COMPtr<lxe::FixtureClass> viewed = SomeClass(random);
            if (Below(random, 4) != 0 || Fixtures().size() >= 7)
                mWindow->OnClickedFixtureLibraryFixture(viewed.Get());
            else
                OpenAsTheScanDoes(*viewed);
            if (Below(random, 2) == 0)
                Settle();
        }
    }

    // What the integrity scan does with a fixture that fails its check.
    void OpenAsTheScanDoes(lxe::FixtureClass& fixtureClass)
    {
        Model().AddOrSelect(&fixtureClass, Tree().selectionModel(), false);
    }

    // The colour chooser, the manufacturer name or the delete confirmation,
    // with previews replaced while it is open; then answered either way.
    bool DialogWithReplacements(std::mt19937& random)
    {
        std::function<void()> open;
        if (Shown<WheelWidget>() != nullptr) {
            auto* view = panel_test::Child<QTableView>(*mWindow->GetEditorPanel(), "tableView");
            if (view->model()->rowCount() == 0)
                return false;
            const int row = Below(random, view->model()->rowCount());
            open = [this, row] { DoubleClickRow("tableView", row, ColourWheelModel::kSwatch); };
        } else if (Shown<FixtureWidget>() != nullptr) {
            open = [this] { ClickButton("mNewManufacturer"); };
        } else {
            auto* fixture = dynamic_cast<FixtureNode*>(mWindow->GetSelectedTreeItem());
            if (fixture == nullptr || fixture->IsTemporary())
                return false;
            open = [this] { TreeKey(Qt::Key_Delete); };
        }
        const bool accept = Below(random, 2) == 0;
        mDismiss.stop();
        ks::test::DriveModal(open, [&](QDialog& dialog) {
            ++mDialogs;
            ReplaceBehind(random);
            if (!dialog.isVisible())
                return;
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                (accept ? box->button(QMessageBox::Yes) : box->button(QMessageBox::No))->click();
            else if (accept)
                dialog.accept();
            else
                dialog.reject();
        });
        mDismiss.start(5);
        Reactivate();
        Settle();
        return true;
    }

    // A click on a cell of the library preview, then mostly its Done button.
    bool PreviewCellAndDone(std::mt19937& random)
    {
        const std::vector<FixtureNode*> fixtures = Fixtures();
        if (fixtures.empty() || !fixtures.back()->IsTemporary())
            return false;
        Tree().expandAll();
        auto* cell = AnyNodeOf<FixtureCellNode>(random, fixtures.back());
        if (cell == nullptr)
            return false;
        ClickTree(cell);
        if (Shown<CellWidget>() != nullptr && Below(random, 4) != 0)
            ClickButton("pushButton_2");
        return true;
    }

    // Copied from one node, the original sometimes deleted, and pasted at a node of any fixture.
    bool CopyAndPasteElsewhere(std::mt19937& random)
    {
        Tree().expandAll();
        QStandardItem* from = AnyNode(random);
        if (from == nullptr)
            return false;
        ClickTree(from);
        TreeKey(Qt::Key_C, Qt::ControlModifier);
        if (Below(random, 3) == 0 && dynamic_cast<FixtureNode*>(from) == nullptr)
            TreeKey(Qt::Key_Delete);
        Tree().expandAll();
        QStandardItem* to = AnyNode(random);
        if (to != nullptr)
            ClickTree(to);
        TreeKey(Qt::Key_V, Qt::ControlModifier);
        return true;
    }

    // What a drag from the library panel drops on the tree.
    bool DropFixture(std::mt19937& random)
    {
        if (Fixtures().size() >= 7)
            return false;
        const std::vector<unsigned char> record = SomeClass(random)->AsKSFIX();
        QMimeData data;
        data.setData("kestravo/fixture",
                     QByteArray(reinterpret_cast<char const*>(record.data()), int(record.size())));
        QWidget* viewport = Tree().viewport();
        shell_test::DropOn(
            *viewport, data, QPoint(Below(random, viewport->width()), Below(random, viewport->height())));
        Settle();
        return true;
    }

    // The preview's own fixture arriving again, dropped or opened by the scan,
    // while a count is typed in one of its modes: the count commits and keeps
    // the preview, which the arrival selects instead of adding it twice.
    bool PreviewArrivesWhileACountIsTyped(std::mt19937& random)
    {
        const std::vector<FixtureNode*> fixtures = Fixtures();
        if (fixtures.empty() || !fixtures.back()->IsTemporary())
            return false;
        FixtureNode* preview = fixtures.back();
        Tree().expandAll();
        auto* modeNode = AnyNodeOf<FixtureModeNode>(random, preview);
        if (modeNode == nullptr)
            return false;
        const COMPtr<lxe::FixtureClass> own(dynamic_cast<lxe::FixtureClass*>(preview->GetFixtureClass()));
        const int modeRow = modeNode->row();
        ClickTree(modeNode);
        auto* count = Shown<ModeWidget>() == nullptr
            ? nullptr
            : panel_test::Child<QSpinBox>(*mWindow->GetEditorPanel(), "numChannels");
        if (count == nullptr) {
            mStepFailure = "the mode panel did not show for " + Describe(modeNode);
            return true;
        }
        int typed = 1 + Below(random, 64);
        if (typed == count->value())
            typed = typed % 64 + 1;
        count->setFocus();
        count->selectAll();
        QTest::keyClicks(count, QString::number(typed));
        if (Below(random, 2) == 0) {
            const std::vector<unsigned char> record = own->AsKSFIX();
            QMimeData data;
            data.setData("kestravo/fixture",
                         QByteArray(reinterpret_cast<char const*>(record.data()), int(record.size())));
            shell_test::DropOn(*Tree().viewport(), data, Tree().viewport()->rect().center());
        } else {
            OpenAsTheScanDoes(*own);
        }
        Settle();
        ++mPreviewArrivals;
        mStepFailure = ArrivalMismatch(preview, modeRow, std::uint32_t(typed));
        return true;
    }

    // Empty when the preview is the workspace's only node of its GUID, selected, with the typed count.
    std::string ArrivalMismatch(FixtureNode* preview, int modeRow, std::uint32_t typed) const
    {
        const std::vector<FixtureNode*> fixtures = Fixtures();
        if (std::find(fixtures.begin(), fixtures.end(), preview) == fixtures.end())
            return "the preview was replaced by its own fixture's arrival";
        if (std::string twice = GuidTwice(); !twice.empty())
            return twice;
        if (preview->IsTemporary())
            return "the preview stayed temporary with a count typed";
        if (Fe::Mode const* mode = preview->GetEditFixture().GetMode(unsigned(modeRow));
            mode == nullptr || mode->mNumChannels != typed)
            return "the typed count " + std::to_string(typed) + " was lost";
        if (mWindow->GetSelectedTreeItem() != preview)
            return "the arrival selected " + Describe(mWindow->GetSelectedTreeItem());
        return std::string();
    }

    // Empty when no GUID stands for two fixtures of the tree.
    std::string GuidTwice() const
    {
        const std::vector<FixtureNode*> fixtures = Fixtures();
        for (std::size_t first = 0; first < fixtures.size(); ++first)
            for (std::size_t second = first + 1; second < fixtures.size(); ++second)
                if (fixtures[first]->GetEditFixture().mGuid == fixtures[second]->GetEditFixture().mGuid)
                    return "one GUID for " + Describe(fixtures[first]) + " and " + Describe(fixtures[second]);
        return std::string();
    }

    // A name edit emptied or given the name of another item, then left.
    bool DuplicateOrEmptyName(std::mt19937& random)
    {
        std::vector<QLineEdit*> edits;
        for (QLineEdit* edit : PanelChildren<QLineEdit>())
            if (!edit->isReadOnly())
                edits.push_back(edit);
        if (edits.empty())
            return false;
        QLineEdit* edit = edits[std::size_t(Below(random, int(edits.size())))];
        std::vector<QString> names = {QString()};
        for (QStandardItem* node : Nodes()) {
            if (auto* wheel = dynamic_cast<FixtureAttrValuesNode*>(node))
                names.push_back(lxe::ToQString(wheel->GetWheel()->mName));
            else if (auto* mode = dynamic_cast<FixtureModeNode*>(node))
                names.push_back(lxe::ToQString(mode->GetMode()->mName));
            else if (auto* cell = dynamic_cast<FixtureCellNode*>(node))
                names.push_back(lxe::ToQString(cell->GetCell()->mName));
            else if (auto* fixture = dynamic_cast<FixtureNode*>(node))
                names.push_back(lxe::ToQString(fixture->GetEditFixture().mName));
        }
        const QString name = names[std::size_t(Below(random, int(names.size())))];
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, name);
        Settle();
        if (Below(random, 2) == 0) {
            Tree().setFocus();
            Settle();
        }
        return true;
    }

    // A channel or a mode's channel count at or past the last channel, then a duplicate from the menu.
    bool LastChannelsThenDuplicate(std::mt19937& random)
    {
        const int value = 510 + Below(random, 4);
        if (Shown<CellWidget>() != nullptr) {
            auto* view = panel_test::Child<QTableView>(*mWindow->GetEditorPanel(), "tableView");
            const int rows = view->model()->rowCount();
            if (rows == 0)
                return false;
            const int column =
                Below(random, 2) == 0 ? CellAttributesModel::kCoarse : CellAttributesModel::kFine;
            view->model()->setData(view->model()->index(Below(random, rows), column), value);
        } else if (Shown<ModeWidget>() != nullptr) {
            auto* count = panel_test::Child<QSpinBox>(*mWindow->GetEditorPanel(), "numChannels");
            count->setFocus();
            count->selectAll();
            QTest::keyClicks(count, QString::number(value));
            QTest::keyClick(count, Qt::Key_Return);
        } else {
            return false;
        }
        Settle();
        auto* selected = mWindow->GetSelectedTreeItem();
        FixtureNode* fixture = FindFixtureNode(selected);
        Tree().expandAll();
        QStandardItem* target = Below(random, 2) == 0
            ? static_cast<QStandardItem*>(AnyNodeOf<FixtureAttributeNode>(random, fixture))
            : static_cast<QStandardItem*>(AnyNodeOf<FixtureCellNode>(random, fixture));
        if (target == nullptr)
            return true;
        ContextMenu(target,
                    dynamic_cast<FixtureCellNode*>(target) != nullptr
                        ? QStringLiteral("Duplicate Cell")
                        : QStringLiteral("Duplicate Attribute"));
        return true;
    }

    // Signed in as an administrator with the library's cache holding two
    // fixtures, and the tree model watched.
    void OpenWatched()
    {
        Open(QStringLiteral("admin@tolmiragroup.com"));
        CacheInLibrary(mCached);
        mTester = std::make_unique<QAbstractItemModelTester>(
            &Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        mRemovals = std::make_unique<RemovalWatch>(Model());
    }

    // Saved, the window destroyed and the workspace read again: the
    // workspace's fixtures come back as they were, and nothing else.
    bool Restart(std::mt19937&)
    {
        // Building a cell's node names a cell left without a name, so the read
        // does too: the cell nodes are built again first.
        for (FixtureNode* node : Fixtures())
            for (int row = 0; !node->IsTemporary() && row < node->rowCount(); ++row)
                if (auto* mode = dynamic_cast<FixtureModeNode*>(node->child(row)))
                    mode->RebuildChildNodes();
        if (!shell_test::SaveWorkspace(*mWindow)) {
            mStepFailure = "the workspace was not saved before a restart";
            return true;
        }
        // The nodes are checked against the document after every step: here
        // the stored form counts, whose wheels keep no order of their own.
        const std::vector<std::string> before = StoredForms(Fixtures());
        mRemovals.reset();
        mTester.reset();
        Close();
        OpenWatched();
        const std::vector<std::string> after = StoredForms(Fixtures());
        if (after != before) {
            const auto differ = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
            mStepFailure = "the workspace read after a restart differs from the one saved: "
                + (differ.first != before.end() ? *differ.first : "(nothing)") + "\nbecame\n"
                + (differ.second != after.end() ? *differ.second : "(nothing)");
        }
        ++mRestarts;
        return true;
    }

    // A row of the library panel clicked: a cached fixture opens as a preview,
    // one of the workspace's is selected there.
    bool LibraryClick(std::mt19937& random)
    {
        FixtureLibraryDialog* library = mWindow->GetFixtureLibraryPanel();
        auto* makers = library->findChild<QListView*>(QStringLiteral("manufacturerListView"));
        auto* rows = library->findChild<FixtureListView*>(QStringLiteral("fixtureListView"));
        if (makers == nullptr || rows == nullptr || makers->model()->rowCount() == 0)
            return false;
        makers->setCurrentIndex(makers->model()->index(Below(random, makers->model()->rowCount()), 0));
        if (rows->model()->rowCount() == 0)
            return false;
        const QModelIndex row = rows->model()->index(Below(random, rows->model()->rowCount()), 0);
        rows->scrollTo(row);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualRect(row).center());
        Settle();
        ++mLibraryClicks;
        return true;
    }

    std::vector<std::pair<char const*, Action>> Actions()
    {
        static char const* const kButtons[] = {"addMode",
                                               "delMode",
                                               "addWheel",
                                               "delWheel",
                                               "saveToWorkspace",
                                               "addCellButton",
                                               "removeCellButton",
                                               "toParentButton",
                                               "pushButton",
                                               "pushButton_4",
                                               "pushButton_2",
                                               "pushButton_3",
                                               "addButton",
                                               "delButton",
                                               "doneButton",
                                               "removeButton"};
        return {
            {"click a node",
             [this](std::mt19937& random) {
                 Tree().expandAll();
                 QStandardItem* node = AnyNode(random);
                 if (node == nullptr)
                     return false;
                 ClickTree(node);
                 return true;
             }},
            {"click the empty area",
             [this](std::mt19937&) {
                 QWidget* viewport = Tree().viewport();
                 if (Tree().indexAt(QPoint(viewport->width() / 2, viewport->height() - 3)).isValid())
                     return false;
                 ClickTreeEmptyArea();
                 return true;
             }},
            {"Delete", [this](std::mt19937&) { return TreeKey(Qt::Key_Delete), true; }},
            {"Ctrl+C", [this](std::mt19937&) { return TreeKey(Qt::Key_C, Qt::ControlModifier), true; }},
            {"Ctrl+V", [this](std::mt19937&) { return TreeKey(Qt::Key_V, Qt::ControlModifier), true; }},
            {"Ctrl+N",
             [this](std::mt19937&) {
                 if (Fixtures().size() >= 5)
                     return false;
                 TreeKey(Qt::Key_N, Qt::ControlModifier);
                 return true;
             }},
            {"Ctrl++ or Ctrl+-",
             [this](std::mt19937& random) {
                 QTest::keyClick(mWindow.get(),
                                 Below(random, 2) == 0 ? Qt::Key_Plus : Qt::Key_Minus,
                                 Qt::ControlModifier);
                 Settle();
                 return true;
             }},
            {"a panel button",
             [this](std::mt19937& random) {
                 std::vector<QPushButton*> buttons;
                 for (QPushButton* button : PanelChildren<QPushButton>())
                     for (char const* name : kButtons)
                         if (button->objectName() == QLatin1String(name))
                             buttons.push_back(button);
                 if (buttons.empty())
                     return false;
                 QTest::mouseClick(buttons[std::size_t(Below(random, int(buttons.size())))], Qt::LeftButton);
                 Settle();
                 return true;
             }},
            {"a panel list row",
             [this](std::mt19937& random) {
                 std::vector<QListView*> lists = PanelChildren<QListView>();
                 if (lists.empty())
                     return false;
                 QListView* list = lists[std::size_t(Below(random, int(lists.size())))];
                 const int rows = list->model()->rowCount();
                 if (rows == 0)
                     return false;
                 const QModelIndex index = list->model()->index(Below(random, rows), 0);
                 if (Below(random, 2) == 0)
                     panel_test::DoubleClick(*list, index);
                 else
                     QTest::mouseClick(
                         list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
                 Settle();
                 return true;
             }},
            {"the context menu",
             [this](std::mt19937& random) {
                 Tree().expandAll();
                 QStandardItem* node = Below(random, 5) == 0 ? nullptr : AnyNode(random);
                 static char const* const kEntries[] = {"Delete", "Duplicate", "Copy", "Paste"};
                 static char const* const kKinds[] = {"Attribute", "Cell", "Mode", "Fixture", "Wheel"};
                 QString entry = QString::fromLatin1(kEntries[Below(random, 4)]) + QLatin1Char(' ')
                     + QString::fromLatin1(kKinds[Below(random, 5)]);
                 return ContextMenu(node, entry);
             }},
            {"a name typed",
             [this](std::mt19937& random) {
                 std::vector<QLineEdit*> edits = PanelChildren<QLineEdit>();
                 if (edits.empty())
                     return false;
                 QLineEdit* edit = edits[std::size_t(Below(random, int(edits.size())))];
                 if (edit->isReadOnly())
                     return false;
                 edit->setFocus();
                 edit->selectAll();
                 QTest::keyClicks(edit, QStringLiteral("N%1").arg(Below(random, 4)));
                 Settle();
                 return true;
             }},
            {"an attribute's channels",
             [this](std::mt19937& random) {
                 if (Shown<CellWidget>() == nullptr)
                     return false;
                 auto* view = panel_test::Child<QTableView>(*mWindow->GetEditorPanel(), "tableView");
                 const int rows = view->model()->rowCount();
                 if (rows == 0)
                     return false;
                 const int row = Below(random, rows);
                 view->model()->setData(view->model()->index(row, CellAttributesModel::kNumChannels),
                                        1 + Below(random, 2));
                 Settle();
                 return true;
             }},
            {"a library fixture viewed",
             [this](std::mt19937& random) {
                 const COMPtr<lxe::FixtureClass> viewed = ws_test::ClassOf(
                     *ws_test::SampleFixture(Below(random, 2) == 0 ? "Viewed A" : "Viewed B"));
                 mWindow->OnClickedFixtureLibraryFixture(viewed.Get());
                 Settle();
                 return true;
             }},
            {"Save Workspace", [this](std::mt19937&) { return SaveWorkspaceByKey(), true; }},
            {"the pointer over a node",
             [this](std::mt19937& random) {
                 Tree().expandAll();
                 QStandardItem* node = AnyNode(random);
                 if (node == nullptr)
                     return false;
                 Tree().scrollTo(node->index());
                 QTest::mouseMove(Tree().viewport(), Tree().visualRect(node->index()).center());
                 return true;
             }},
            {"a dialog while previews are replaced",
             [this](std::mt19937& random) { return DialogWithReplacements(random); }},
            {"a preview cell and Done", [this](std::mt19937& random) { return PreviewCellAndDone(random); }},
            {"copy and paste elsewhere",
             [this](std::mt19937& random) { return CopyAndPasteElsewhere(random); }},
            {"a fixture dropped", [this](std::mt19937& random) { return DropFixture(random); }},
            {"a duplicate or empty name",
             [this](std::mt19937& random) { return DuplicateOrEmptyName(random); }},
            {"the last channels, then a duplicate",
             [this](std::mt19937& random) { return LastChannelsThenDuplicate(random); }},
            {"the preview's own fixture arriving while a count is typed",
             [this](std::mt19937& random) { return PreviewArrivesWhileACountIsTyped(random); }},
            {"a restart", [this](std::mt19937& random) { return Restart(random); }},
            {"a library row clicked", [this](std::mt19937& random) { return LibraryClick(random); }},
        };
    }

    // What is wrong after a step, or empty.
    std::string Check(int step)
    {
        std::string failure = std::exchange(mStepFailure, std::string());
        if (failure.empty())
            failure = model_test::NodesOutsideModel(Model());
        if (failure.empty())
            failure = Disagreement();
        if (failure.empty())
            failure = GuidTwice();
        for (FixtureNode* node : Fixtures())
            if (failure.empty())
                failure = TreeMismatch(*node);
        if (failure.empty())
            failure = StaleIndexes(Model());
        if (failure.empty() && !mRemovals->Found().empty())
            failure = "at a removal: " + mRemovals->Found();
        if (failure.empty()) {
            ProbeRowRemoval(Model());
            for (QString const& line : model_test::QtWarnings::Lines())
                if (line.contains(QLatin1String("FAIL!")))
                    failure = "the model tester: " + line.toStdString();
        }
        if (failure.empty() && step % 5 == 0)
            failure = SavedDiffers();
        return failure;
    }

    // Dialogs that show outside the actions meant for them (a confirmation) are cancelled.
    QTimer mDismiss;
    int mDismissed = 0;
    int mDialogs = 0;
    int mRestarts = 0;
    int mLibraryClicks = 0;
    int mPreviewArrivals = 0;
    // What a step found wrong as it ran (a restart, an arrival).
    std::string mStepFailure;
    const std::vector<COMPtr<lxe::FixtureClass>> mCached = {ws_test::CheckedClass("Cached A"),
                                                            ws_test::CheckedClass("Cached B")};
    std::unique_ptr<QAbstractItemModelTester> mTester;
    std::unique_ptr<RemovalWatch> mRemovals;
};

TEST_F(RandomEditingSessionTest, TheSeenNodeIsTheEditedNodeAndSavesReadBack)
{
    const int steps = EnvironmentNumber("KS_SESSION_STEPS", 300);
    const int seed = EnvironmentNumber("KS_SESSION_SEED", 40);
    const int seconds = EnvironmentNumber("KS_SESSION_SECONDS", 0);
    model_test::QtWarnings warnings;
    OpenWatched();
    AddFixture(ws_test::ClassOf(*ws_test::SampleFixture()).Get());
    QObject::connect(&mDismiss, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++mDismissed;
            dialog->reject();
        }
    });
    mDismiss.start(5);

    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    std::vector<std::pair<char const*, Action>> actions = Actions();
    std::vector<std::string> log;
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    for (int step = 0; step < steps; ++step) {
        if (seconds > 0 && clock.elapsed() > qint64(seconds) * 1000)
            break;
        auto& [name, action] = actions[std::size_t(Below(random, int(actions.size())))];
        const std::string before = Describe(mWindow->GetSelectedTreeItem());
        if (!action(random))
            continue;
        log.push_back(std::to_string(step) + ": " + name + " on " + before);
        if (log.size() > 20)
            log.erase(log.begin());
        const std::string failure = Check(step);
        if (!failure.empty()) {
            std::string trail;
            for (std::string const& line : log)
                trail += line + "\n";
            FAIL() << "seed " << seed << ", step " << step << ": " << failure << "\nlast steps:\n" << trail;
        }
        ++done;
    }
    EXPECT_EQ(SavedDiffers(), "");
    std::cout << "random session: seed " << seed << ", " << done << " steps applied, " << mRestarts
              << " restarts, " << mLibraryClicks << " library clicks, " << mDialogs
              << " dialogs under previews, " << mDismissed << " dialogs cancelled, " << mPreviewArrivals
              << " arrivals of the preview's fixture while a count was typed, " << clock.elapsed() / 1000
              << " s" << std::endl;
}

} // namespace
