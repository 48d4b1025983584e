// Edits made in the real window's panels land on the fixture the user sees
// and reach the workspace file: a fixture opened from the library, the
// shutter-open macro, the channel limit of pastes and the names of wheels.

#include "AppMainWindowTestUtil.h"
#include "Views/PanelTestUtil.h"

#include "KSFixtureLib/WorkspaceFile.h"
#include "source/OutputWindow.h"
#include "source/Views/AttributesWidget.h"
#include "source/Views/CellWidget.h"
#include "source/Views/RegisterEditorPanels.h"
#include "source/Views/WheelWidget.h"
#include "source/fixturelibrarydialog.h"
#include "utils/SettingWarnings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

namespace {

using fe_test::Utf8;

// 2^32 − 1 and 2^31: the full 32-bit ON level and half of that range, the scale on which the macro
// tests compare levels.
constexpr std::uint32_t kFullLevel = 4294967295u;
constexpr std::uint32_t kHalfLevel = 2147483648u;

// Spot, Acme: mode Basic of one cell (Intensity on 0, Pan on 1/2, Color Wheel
// on 3 using Colour), wheels Colour (0-127, 128-255) and Gobo (0-63).
std::unique_ptr<Fe::Fixture> TwoWheelFixture()
{
    auto fixture = ws_test::SampleFixture();
    // Gobo has a single range 0-63, so WheelPlus expects two ranges after one click and
    // WheelSlotEnd changes its upper value from 63.
    Fe::AttributeValuesList gobo = fe_test::ListOf({{0, 63}});
    gobo.mName = CAF::String("Gobo");
    fixture->Add(gobo);
    return fixture;
}

// Named "KSON", which is the name OnStates looks up.
lxe::FixtureMacro OnMacro(std::vector<lxe::AttributeState> const& states)
{
    lxe::FixtureMacro macro;
    macro.SetName(CAF::String("KSON"));
    for (lxe::AttributeState const& state : states)
        macro.Add(state);
    return macro;
}

// Gives the (type, level) pairs of the mode's KSON macro in its stored order, or an empty list if
// the mode has no such macro.
std::vector<std::pair<std::uint32_t, std::uint32_t>> OnStates(Fe::Mode const& mode)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> states;
    if (lxe::FixtureMacro const* macro = mode.mMacros.Find(CAF::String("KSON"))) {
        for (lxe::AttributeState const& state : macro->GetStates())
            states.emplace_back(std::uint32_t(state.GetType()), state.GetLevel());
    }
    return states;
}

// Types into a table cell through the editor a double-click opens.
void TypeIntoCell(QTableView& table, int row, int column, QString const& text)
{
    // Ctrl+A selects the editor's current content, so the typed text replaces the old value.
    panel_test::DoubleClick(table, table.model()->index(row, column));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits through a queued call.
    QCoreApplication::processEvents();
}

// Each test gets a signed-in main window that is shown and active, with the editor panels
// registered before the window is created.
class PanelEditsTest : public shell_test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        RegisterEditorPanels();
        mWindow = SignedInWindow();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        mWindow->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(mWindow.get()));
    }

    void TearDown() override
    {
        mWindow.reset();
        // Resets the panel registry after the window is gone, so one test's registrations do not
        // carry into the next.
        EditorPanels::Get() = EditorPanels();
        ShellTest::TearDown();
    }

    WorkspaceTree& Tree() const { return *mWindow->GetWorkspaceTree(); }

    // What a click on a fixture in the library panel does.
    FixtureNode* OpenFromLibrary(Fe::Fixture const& fixture)
    {
        const COMPtr<lxe::FixtureClass> fixtureClass = ws_test::ClassOf(fixture);
        // Emits the same signal a click in the library panel sends; the fixture is expected as the
        // last node, marked temporary.
        emit mWindow->GetFixtureLibraryPanel()->FixtureSelected(fixtureClass.Get());
        FixtureNode* node = Tree().mModel->GetFixtureNodes().back();
        EXPECT_TRUE(node->IsTemporary());
        // Its nodes come as the user expands them.
        Tree().expandAll();
        return node;
    }

    FixtureNode* AddToWorkspace(Fe::Fixture const& fixture)
    {
        // Adds the fixture as a workspace entry. Unlike OpenFromLibrary, it is saved even with no
        // edit, which the macro tests rely on.
        FixtureNode* node = Tree().mModel->AddWsEntryAndSelect(
            ws_test::ClassOf(fixture).Get(), Tree().selectionModel(), false);
        Tree().expandAll();
        return node;
    }

    // A left click on the node's row, and the panel it opens.
    FixtureEditorWidget& Click(QStandardItem* item)
    {
        // Expanding the tree and scrolling to the item puts its row on screen, so the click lands
        // on it.
        Tree().expandAll();
        Tree().scrollTo(item->index());
        QTest::mouseClick(
            Tree().viewport(), Qt::LeftButton, Qt::NoModifier, Tree().visualRect(item->index()).center());
        // Runs the deferred deletions the click queued, so the panel it replaced is gone before
        // the new one is returned.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Tree().mModel->itemFromIndex(Tree().currentIndex()), item);
        return *mWindow->GetEditorPanel();
    }

    // The context menu of the node with the entry chosen.
    void Choose(QStandardItem* item, QString const& entry)
    {
        // Clicks first, so the context menu applies to the current node.
        Click(item);
        const QPoint point = Tree().visualRect(item->index()).center();
        const ws_test::MenuSeen seen = ws_test::DriveMenu(
            [&] {
                QContextMenuEvent event(QContextMenuEvent::Mouse, point, Tree().viewport()->mapToGlobal(point));
                QApplication::sendEvent(Tree().viewport(), &event);
            },
            entry);
        EXPECT_TRUE(seen.shown);
    }

    // The fixtures of the workspace file after "Save Workspace", as the editor opens them.
    std::vector<std::unique_ptr<Fe::Fixture>> Saved()
    {
        // Saves through the window, reads the file back, and builds one Fe::Fixture per decoded
        // class. A workspace with no classes gives an empty list.
        EXPECT_TRUE(shell_test::SaveWorkspace(*mWindow));
        QFile file(WorkspacePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::vector<std::unique_ptr<Fe::Fixture>> fixtures;
        for (auto const& fixtureClass : lxe::WorkspaceFile::Decode(bytes.constData(), bytes.size()).mClasses)
            fixtures.push_back(std::make_unique<Fe::Fixture>(*fixtureClass));
        return fixtures;
    }

    QString StatusText() const
    {
        return mWindow->GetFixtureLibraryPanel()->GetStatusBar()->currentMessage();
    }

    static bool IsFailing(FixtureNode const& node)
    {
        // Compares against one exact colour, so any other brush, or none at all, counts as not
        // failing.
        return node.data(Qt::BackgroundRole).value<QBrush>().color() == QColor(255, 180, 180, 128);
    }

    std::unique_ptr<AppMainWindow> mWindow;
    panel_test::KeptSetting mWheelOffset{WheelWidget::kAutoOffsetKey};
};

// ---- a fixture opened from the library

struct TemporaryCase {
    // node picks the tree item to click, edit acts on the panel that click opens, and check tests
    // the saved fixture.
    char const* name;
    std::function<QStandardItem*(FixtureNode&)> node;
    std::function<void(FixtureEditorWidget&)> edit;
    std::function<void(Fe::Fixture const&)> check;
};

QStandardItem* AttributeNode(FixtureNode& node, int row)
{
    // Child 0 of a fixture node is its first mode and that mode's child 0 is its first cell; with
    // the sample fixture, rows 0, 1 and 2 are Intensity, Pan and Color Wheel.
    return node.child(0)->child(0)->child(row);
}

QStandardItem* WheelNode(FixtureNode& node, int row)
{
    return node.GetWheelsNode()->child(row);
}

Fe::Attribute const& SavedAttribute(Fe::Fixture const& fixture, std::size_t row)
{
    // The saved counterpart of AttributeNode: mode 0, cell 0, attribute at row.
    return fixture.GetMode(0)->GetCell(0)->mAttributes[row];
}

void ClickButton(FixtureEditorWidget& panel, char const* name)
{
    QTest::mouseClick(panel_test::Child<QPushButton>(panel, name), Qt::LeftButton);
}

const TemporaryCase kTemporaryCases[] = {
    {"ModeName",
     [](FixtureNode& node) { return node.child(0); },
     [](FixtureEditorWidget& panel) {
         auto* edit = panel_test::Child<QLineEdit>(panel, "modeName");
         edit->setFocus();
         // Moves the cursor to the end without selecting, so "2" is added to "Basic" to give
         // "Basic2".
         edit->end(false);
         QTest::keyClicks(edit, "2");
     },
     [](Fe::Fixture const& saved) { EXPECT_EQ(Utf8(saved.GetMode(0)->mName), "Basic2"); }},
    {"AttributePlus",
     [](FixtureNode& node) { return AttributeNode(node, 0); },
     [](FixtureEditorWidget& panel) { ClickButton(panel, "addButton"); },
     [](Fe::Fixture const& saved) { EXPECT_EQ(SavedAttribute(saved, 0).mValues.mRanges.size(), 1u); }},
    {"AttributeListName",
     [](FixtureNode& node) { return AttributeNode(node, 0); },
     [](FixtureEditorWidget& panel) {
         auto* edit = panel_test::Child<QLineEdit>(panel, "attrValuesListNameLineEdit");
         edit->setFocus();
         edit->end(false);
         // Adds "X" to the list's name "IntensityValues".
         QTest::keyClicks(edit, "X");
     },
     [](Fe::Fixture const& saved) { EXPECT_EQ(Utf8(SavedAttribute(saved, 0).mValues.mName), "IntensityValuesX"); }},
    {"WheelReference",
     [](FixtureNode& node) { return AttributeNode(node, 2); },
     [](FixtureEditorWidget& panel) {
         auto* combo = panel_test::Child<QComboBox>(panel, "attrValuesRefCombo");
         combo->setFocus();
         // Moves the wheel reference from Colour to the next entry, Gobo.
         QTest::keyClick(combo, Qt::Key_Down);
     },
     [](Fe::Fixture const& saved) { EXPECT_EQ(Utf8(SavedAttribute(saved, 2).mWheelRef), "Gobo"); }},
    {"WheelPlus",
     [](FixtureNode& node) { return WheelNode(node, 1); },
     [](FixtureEditorWidget& panel) { ClickButton(panel, "addButton"); },
     [](Fe::Fixture const& saved) { EXPECT_EQ(saved.mWheels[1].mRanges.size(), 2u); }},
    {"WheelMinus",
     [](FixtureNode& node) { return WheelNode(node, 0); },
     [](FixtureEditorWidget& panel) {
         // Selects the first of Colour's two ranges, so the delete button leaves one.
         auto* table = panel_test::Child<QTableView>(panel, "tableView");
         QTest::mouseClick(table->viewport(),
                           Qt::LeftButton,
                           Qt::NoModifier,
                           table->visualRect(table->model()->index(0, 0)).center());
         ClickButton(panel, "delButton");
     },
     [](Fe::Fixture const& saved) { EXPECT_EQ(saved.mWheels[0].mRanges.size(), 1u); }},
    {"WheelSlotEnd",
     [](FixtureNode& node) { return WheelNode(node, 1); },
     [](FixtureEditorWidget& panel) {
         // Auto Offset is unchecked first, if it is set, so the case starts from a known state.
         auto* box = panel_test::Child<QCheckBox>(panel, "enableAutoOffset");
         if (box->isChecked())
             box->click();
         auto* table = panel_test::Child<QTableView>(panel, "tableView");
         // Column 4 of the first Gobo range is its upper DMX value; it goes from 63 to 50.
         TypeIntoCell(*table, 0, 4, "50");
     },
     [](Fe::Fixture const& saved) { EXPECT_EQ(saved.mWheels[1].mRanges[0].GetDmxHi(), 50); }},
};

class TemporaryEditTest : public PanelEditsTest, public ::testing::WithParamInterface<TemporaryCase> {};

TEST_P(TemporaryEditTest, AnEditBelowAFixtureFromTheLibraryKeepsItInTheWorkspace)
{
    FixtureNode* node = OpenFromLibrary(*TwoWheelFixture());
    // A preview's deeper nodes come as the user opens them.
    Tree().expandAll();
    // Clicks the node the case names, then runs the case's edit on the panel that click opened.
    GetParam().edit(Click(GetParam().node(*node)));
    // Any edit turns the preview into a normal workspace entry: no longer temporary, not shown in
    // italics, and saved.
    EXPECT_FALSE(node->IsTemporary());
    EXPECT_FALSE(node->data(Qt::FontRole).value<QFont>().italic());
    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    GetParam().check(*saved.front());
}

// Each instance is named after its case, for example Panels/TemporaryEditTest.ModeName/….
INSTANTIATE_TEST_SUITE_P(Panels, TemporaryEditTest, ::testing::ValuesIn(kTemporaryCases),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(PanelEditsTest, OpeningAndLeavingPanelsOfAFixtureFromTheLibraryLeavesItTemporary)
{
    FixtureNode* node = OpenFromLibrary(*TwoWheelFixture());
    Tree().expandAll();
    // Visits the mode, the cell, an attribute, a wheel and finally the fixture itself, editing
    // nothing.
    for (QStandardItem* item : {node->child(0), node->child(0)->child(0), AttributeNode(*node, 0),
                                WheelNode(*node, 0), static_cast<QStandardItem*>(node)})
        Click(item);
    EXPECT_TRUE(node->IsTemporary());
    // A fixture that is still temporary is left out of the saved workspace.
    EXPECT_TRUE(Saved().empty());
}

// ---- the shutter-open macro

TEST_F(PanelEditsTest, OpeningAndLeavingModesAndCellsRewritesNoMacro)
{
    auto fixture = ws_test::SampleFixture();
    // Basic gets an ON state at half level; Plain, a copy of it, has its macros cleared, so
    // neither mode should change merely because its panels were opened.
    fixture->GetMode(0)->mMacros.Add(OnMacro({lxe::AttributeState(1, kHalfLevel)}));
    auto* plain = new Fe::Mode(*fixture->GetMode(0));
    plain->mName = CAF::String("Plain");
    plain->mMacros = lxe::FixtureMacros();
    fixture->mModes.Add(plain);
    FixtureNode* node = AddToWorkspace(*fixture);
    for (QStandardItem* item : {node->child(0), node->child(0)->child(0), node->child(1),
                                node->child(1)->child(0), static_cast<QStandardItem*>(node)})
        Click(item);

    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(OnStates(*saved.front()->GetMode(0)),
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, kHalfLevel}}));
    // Leaving Plain's panels must not create a macro there.
    EXPECT_EQ(saved.front()->GetMode(1)->mMacros.size(), 0u);
}

TEST_F(PanelEditsTest, AnOnLevelStaysAFractionOfTheRangeWhenTheBitDepthChanges)
{
    auto fixture = ws_test::SampleFixture();
    fixture->GetMode(0)->mMacros.Add(
        OnMacro({lxe::AttributeState(1, kFullLevel), lxe::AttributeState(3, kHalfLevel)}));
    FixtureNode* node = AddToWorkspace(*fixture);
    FixtureEditorWidget& panel = Click(node->child(0)->child(0));
    auto* table = panel_test::Child<QTableView>(panel, "tableView");
    // Column 2 holds the channel count; typing "2" makes Intensity span two channels, as the
    // ASSERT confirms.
    TypeIntoCell(*table, 0, 2, "2"); // Intensity becomes 16-bit
    ASSERT_EQ(node->GetEditFixture().GetMode(0)->GetCell(0)->mAttributes[0].mNumChannels, 2);
    // Removing Pan drops its ON state: the macro is written back.
    QTest::mouseClick(
        table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(table->model()->index(1, 0)).center());
    // With Pan's row selected, this button removes it. Clicking the fixture node afterwards leaves
    // the cell panel before saving.
    ClickButton(panel, "pushButton_4");
    Click(node);

    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    // Pan's state is gone, and the other state keeps the full 32-bit level even though its
    // attribute is now 16-bit.
    EXPECT_EQ(OnStates(*saved.front()->GetMode(0)),
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, kFullLevel}}));
}

// ---- the last channel

std::unique_ptr<Fe::Fixture> FullFixture()
{
    auto fixture = fe_test::FixtureWithMode();
    // The cell reaches channel 511, so a copy of an attribute or of the whole cell would need
    // channels beyond it; the expected messages name 513 and 514.
    fixture->GetMode(0)->AddCell(fe_test::CellOf({fe_test::Channels(1, 1, 510), fe_test::Channels(3, 1, 511)}));
    return fixture;
}

int TopChannel(Fe::Fixture const& fixture)
{
    // Starts at kNoChannel, so a mode with no attributes returns that value. Otherwise it is the
    // highest coarse or fine channel over all cells of mode 0.
    int top = Fe::kNoChannel;
    for (unsigned int c = 0; c < fixture.GetMode(0)->GetCellCount(); ++c) {
        for (Fe::Attribute const& attribute : fixture.GetMode(0)->GetCell(c)->mAttributes)
            top = std::max({top, attribute.mCoarse, attribute.mFine});
    }
    return top;
}

struct LimitCase {
    char const* name;
    std::function<void(PanelEditsTest&, FixtureNode&)> act;
    char const* message;
};

class ChannelLimitTest : public PanelEditsTest, public ::testing::WithParamInterface<LimitCase> {
public:
    using PanelEditsTest::Choose;
    using PanelEditsTest::Click;

    void Key(int key)
    {
        Tree().setFocus();
        // The shortcut goes to the tree only once it has focus; WaitFor gives up after 2000.
        ASSERT_TRUE(shell_test::WaitFor([&] { return Tree().hasFocus(); }, 2000));
        // Sent as a key release with Ctrl held, aimed at the main window.
        QTest::keyRelease(mWindow.get(), Qt::Key(key), Qt::ControlModifier);
    }
};

const LimitCase kLimitCases[] = {
    {"DuplicateAttribute",
     [](PanelEditsTest& test, FixtureNode& node) {
         // The cast is valid because every instance of these cases runs as a ChannelLimitTest.
         static_cast<ChannelLimitTest&>(test).Choose(AttributeNode(node, 1), "Duplicate Attribute");
     },
     "Unable to paste the attribute: it would need channel 513"},
    {"CopyAndPasteAttribute",
     [](PanelEditsTest& test, FixtureNode& node) {
         auto& limit = static_cast<ChannelLimitTest&>(test);
         // Copies attribute 0, then pastes it into the same cell.
         limit.Click(AttributeNode(node, 0));
         limit.Key(Qt::Key_C);
         limit.Click(node.child(0)->child(0));
         limit.Key(Qt::Key_V);
     },
     "Unable to paste the attribute: it would need channel 513"},
    {"DuplicateCell",
     [](PanelEditsTest& test, FixtureNode& node) {
         static_cast<ChannelLimitTest&>(test).Choose(node.child(0)->child(0), "Duplicate Cell");
     },
     "Unable to paste the cell: it would need channel 514"},
};

TEST_P(ChannelLimitTest, NoPasteGoesBeyondTheLastChannelAndTheStatusBarSaysWhy)
{
    FixtureNode* node = AddToWorkspace(*FullFixture());
    GetParam().act(*this, *node);
    Fe::Fixture const& fixture = node->GetEditFixture();
    EXPECT_EQ(fixture.GetMode(0)->GetCellCount(), 1u);
    EXPECT_EQ(fixture.GetMode(0)->GetCell(0)->mAttributes.size(), 2u);
    // Nothing was pasted: still one cell with two attributes, topping out at channel 511, and the
    // node is not marked failing.
    EXPECT_EQ(TopChannel(fixture), 511);
    EXPECT_FALSE(IsFailing(*node));
    // Only the start of the message is compared; the failure output shows the full status text.
    EXPECT_TRUE(StatusText().startsWith(GetParam().message)) << StatusText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Actions, ChannelLimitTest, ::testing::ValuesIn(kLimitCases),
                         [](auto const& info) { return std::string(info.param.name); });

// ---- wheel names

void TypeWheelName(FixtureEditorWidget& panel, char const* name)
{
    auto* edit = panel_test::Child<QLineEdit>(panel, "name");
    edit->setFocus();
    // Selects the current name, so the typed one replaces it, and Tab then moves focus out of the
    // field.
    edit->selectAll();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Tab);
}

TEST_F(PanelEditsTest, ANameAnotherWheelHasIsRefusedAndTheEditReverts)
{
    FixtureNode* node = AddToWorkspace(*TwoWheelFixture());
    FixtureEditorWidget& panel = Click(WheelNode(*node, 1));
    // Wheel 0 is already named "Colour", so renaming wheel 1 to it is refused; the field, the tree
    // node and the saved file all keep "Gobo", with its one range.
    TypeWheelName(panel, "Colour");
    EXPECT_EQ(panel_test::Child<QLineEdit>(panel, "name")->text(), "Gobo");
    EXPECT_EQ(ws_test::Text(WheelNode(*node, 1)), "Gobo");
    EXPECT_EQ(StatusText(), QString::fromUtf8("Another wheel is named \"Colour\"; the wheel stays \"Gobo\"."));
    EXPECT_FALSE(IsFailing(*node));

    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_EQ(saved.front()->GetAttributeValueListCount(), 2);
    EXPECT_EQ(Utf8(saved.front()->mWheels[0].mName), "Colour");
    EXPECT_EQ(Utf8(saved.front()->mWheels[1].mName), "Gobo");
    EXPECT_EQ(saved.front()->mWheels[1].mRanges.size(), 1u);
}

TEST_F(PanelEditsTest, TheAttributesOfARenamedWheelFollowTheRename)
{
    FixtureNode* node = AddToWorkspace(*TwoWheelFixture());
    // Renaming wheel 0 also changes the Color Wheel attribute's wheel reference, in the edit
    // fixture and in the saved file, which then passes IntegrityCheck.
    TypeWheelName(Click(WheelNode(*node, 0)), "Colours");
    EXPECT_EQ(ws_test::Text(WheelNode(*node, 0)), "Colours");
    EXPECT_EQ(Utf8(node->GetEditFixture().GetMode(0)->GetCell(0)->mAttributes[2].mWheelRef), "Colours");
    EXPECT_FALSE(IsFailing(*node));

    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(Utf8(SavedAttribute(*saved.front(), 2).mWheelRef), "Colours");
    EXPECT_TRUE(saved.front()->IntegrityCheck()) << fe_test::Report(*saved.front());
}

// The panels keep their Auto Offset choice under keys outside the table; the
// store's warning about that is the program's own matter, not the user's: it
// goes to the log, not to the Status Output.
TEST_F(PanelEditsTest, AutoOffsetClicksLeaveTheStatusOutputEmpty)
{
    // Routes setting warnings before the window is used, and clears the output so earlier messages
    // do not count.
    SettingWarnings::Route();
    FixtureNode* node = AddToWorkspace(*TwoWheelFixture());
    mWindow->GetOutputWindow()->Clear();
    // For both wheels, toggles Auto Offset on the wheel's panel and on the Color Wheel attribute's
    // panel.
    for (int click = 0; click < 2; ++click) {
        FixtureEditorWidget& panel = Click(WheelNode(*node, click));
        panel_test::Child<QCheckBox>(panel, "enableAutoOffset")->click();
        Click(AttributeNode(*node, 2));
        panel_test::Child<QCheckBox>(*mWindow->GetEditorPanel(), "enableAutoOffset")->click();
    }
    // Waits briefly so that any warning still queued reaches the log before it is checked.
    QTest::qWait(50);
    EXPECT_FALSE(shell_test::LogText(*mWindow).contains(QStringLiteral("Settings:")))
        << shell_test::LogText(*mWindow).toStdString();
}

} // namespace
