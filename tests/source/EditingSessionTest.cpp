// Whole editing sessions through the real window: a scripted one that builds
// a fixture from nothing and survives a restart, and a seeded random one that
// checks after every step that the node the user sees is the node the keys
// and panels act on, and that the saved workspace reads back as the tree.
// KS_SESSION_STEPS, KS_SESSION_SEED and KS_SESSION_SECONDS make the random
// session longer, another or time-bound.

#include "WindowDriver.h"

#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "Support/ModalDriver.h"
#include "source/CellAttributesModel.h"
#include "source/ColourWheelModel.h"
#include "source/FeFixture.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTableView>

#include <functional>
#include <iostream>
#include <random>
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
        walk(node, 0);
        lines.push_back(fe_test::Json(*dynamic_cast<lxe::FixtureClass*>(node->GetFixtureClass())));
    }
    return lines;
}

int EnvironmentNumber(char const* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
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
        const bool shown = ks::test::DriveModal(
            [&] { DoubleClickRow("tableView", row, ColourWheelModel::kSwatch); },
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
        Settle();
    }

    // Empty when the workspace file holds the tree's permanent fixtures.
    std::string SavedDiffers()
    {
        if (!mWindow->OnSaveWorkspace())
            return "the workspace was not saved";
        QFile file(WorkspacePath());
        if (!file.open(QIODevice::ReadOnly))
            return "no workspace file";
        const QByteArray bytes = file.readAll();
        const lxe::WorkspaceFileContent content =
            lxe::WorkspaceFile::Decode(bytes.constData(), std::size_t(bytes.size()));
        std::vector<std::string> tree;
        for (FixtureNode* node : Fixtures())
            if (!node->IsTemporary())
                tree.push_back(fe_test::Json(*dynamic_cast<lxe::FixtureClass*>(node->GetFixtureClass())));
        std::vector<std::string> saved;
        for (COMPtr<lxe::FixtureClass> const& fixtureClass : content.mClasses)
            saved.push_back(fe_test::Json(*fixtureClass));
        if (saved == tree)
            return std::string();
        return "saved " + std::to_string(saved.size()) + " fixtures for " + std::to_string(tree.size());
    }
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

// One user action on the window; false when it did not apply.
using Action = std::function<bool(std::mt19937&)>;

class RandomEditingSessionTest : public EditingSessionTest {
protected:
    std::vector<QStandardItem*> Nodes() const
    {
        std::vector<QStandardItem*> nodes;
        const std::function<void(QStandardItem*)> walk = [&](QStandardItem* item) {
            nodes.push_back(item);
            for (int row = 0; row < item->rowCount(); ++row)
                walk(item->child(row));
        };
        for (FixtureNode* node : Fixtures())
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

    std::vector<std::pair<char const*, Action>> Actions()
    {
        static char const* const kButtons[] = {
            "addMode", "delMode", "addWheel", "delWheel", "saveToWorkspace", "addCellButton",
            "removeCellButton", "toParentButton", "pushButton", "pushButton_4", "pushButton_2",
            "pushButton_3", "addButton", "delButton", "doneButton", "removeButton"};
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
                 QTest::keyClick(
                     mWindow.get(), Below(random, 2) == 0 ? Qt::Key_Plus : Qt::Key_Minus, Qt::ControlModifier);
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
                     QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
                 Settle();
                 return true;
             }},
            {"the context menu",
             [this](std::mt19937& random) {
                 Tree().expandAll();
                 QStandardItem* node = Below(random, 5) == 0 ? nullptr : AnyNode(random);
                 static char const* const kEntries[] = {"Delete", "Duplicate", "Copy", "Paste"};
                 static char const* const kKinds[] = {
                     "Attribute", "Cell", "Mode", "Fixture", "Wheel"};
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
                 view->model()->setData(
                     view->model()->index(row, CellAttributesModel::kNumChannels), 1 + Below(random, 2));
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
        };
    }
};

TEST_F(RandomEditingSessionTest, TheSeenNodeIsTheEditedNodeAndSavesReadBack)
{
    const int steps = EnvironmentNumber("KS_SESSION_STEPS", 300);
    const int seed = EnvironmentNumber("KS_SESSION_SEED", 40);
    const int seconds = EnvironmentNumber("KS_SESSION_SECONDS", 0);
    Open();
    AddFixture(ws_test::ClassOf(*ws_test::SampleFixture()).Get());
    // Dialogs are not part of this session; one that shows (a confirmation) is cancelled.
    int dialogs = 0;
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            dialog->reject();
        }
    });
    dismiss.start(5);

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
        std::string failure = Disagreement();
        if (failure.empty() && step % 5 == 0)
            failure = SavedDiffers();
        if (!failure.empty()) {
            std::string trail;
            for (std::string const& line : log)
                trail += line + "\n";
            FAIL() << "seed " << seed << ", step " << step << ": " << failure << "\nlast steps:\n" << trail;
        }
        ++done;
    }
    EXPECT_EQ(SavedDiffers(), "");
    std::cout << "random session: seed " << seed << ", " << done << " steps applied, " << dialogs
              << " dialogs cancelled, " << clock.elapsed() / 1000 << " s" << std::endl;
}

} // namespace
