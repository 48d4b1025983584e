/*
 * Tests WorkSpaceActions against a shown WorkspaceTree. Each test adds sample fixtures to the
 * tree's model and makes a node current with its panel shown through PanelHost. It then drives the
 * actions either through KeyAction or through a right-click menu run by DriveMenu, which records
 * each entry with its enabled state and can pick one. Checks read the tree's row texts and the
 * edited fixture data, while a QAbstractItemModelTester watches every model change. The second
 * argument of init adds the "View As JSON" entry at fixture level.
 */
#include "WorkspaceTestUtil.h"

#include "Support/ModalDriver.h"
#include "source/WorkSpaceActions.h"

#include <QAbstractItemModelTester>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

namespace {

using namespace ws_test;
using fe_test::Channels;
using fe_test::Utf8;

// Members are built in declaration order, and each needs the one before: the library takes the
// network manager, the tree takes the library, and the tester and panel host take the tree, so
// this order must be kept.
class WorkSpaceActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 600-pixel height leaves the bottom of the view empty with only a few rows, which the
        // tests use as a point that hits no node.
        mTree.resize(400, 600);
        mTree.show();
        // Non-administrator menus by default; tests re-run init with true to get the extra fixture
        // entry.
        mActions.init(&mTree, false);
    }

    TreeWorkSpaceModel& Model() { return *mTree.mModel; }
    // Wraps the fixture into a class with ClassOf and adds it with no selection model; `temporary`
    // is passed through, so a temporary node can later be replaced or made permanent.
    FixtureNode* Add(std::unique_ptr<Fe::Fixture> fixture, bool temporary = false)
    {
        return Model().AddWsEntryAndSelect(ClassOf(*fixture).Get(), nullptr, temporary);
    }
    // Makes the node current and its panel shown, as a click does.
    FakePanel* Click(QStandardItem* node)
    {
        mTree.setCurrentIndex(node->index());
        return mHost.Show(node->index());
    }
    // Clicking first means the panel handed to KeyAction is always the node's own.
    void Key(QStandardItem* node, EKeyAction action)
    {
        FakePanel* panel = Click(node);
        mActions.KeyAction(action, panel);
    }
    void Menu(QStandardItem* node, QString const& pick)
    {
        // Right-clicks the centre of the node's rectangle and picks the entry whose text is
        // `pick`.
        FakePanel* panel = Click(node);
        const MenuSeen seen = DriveMenu(
            [&] { mActions.OnRightClickTreeNode(mTree.visualRect(node->index()).center(), panel); }, pick);
        EXPECT_TRUE(seen.shown);
    }
    MenuSeen MenuAt(QPoint const& position)
    {
        // Passes whatever panel the host shows at the time, which may be null.
        return DriveMenu([&] { mActions.OnRightClickTreeNode(position, mHost.Panel()); });
    }
    // One (coarse, fine) pair per attribute, in cell order, so the result compares directly with a
    // case's expected channels.
    static std::vector<std::pair<int, int>> ChannelsOf(Fe::Cell const& cell)
    {
        std::vector<std::pair<int, int>> channels;
        for (Fe::Attribute const& attribute : cell.mAttributes)
            channels.emplace_back(attribute.mCoarse, attribute.mFine);
        return channels;
    }
    // Only the direct children, in row order.
    static std::vector<std::string> Texts(QStandardItem* parent)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < parent->rowCount(); ++row)
            texts.push_back(Text(parent->child(row)));
        return texts;
    }

    DataFolder mFolder;
    FakePanels mPanels;
    QNetworkAccessManager mManager;
    lxe::KSFixtureLib mLibrary{mManager};
    WorkspaceTree mTree{nullptr, mLibrary};
    // Reports any broken model rule as a QtTest failure at the moment of the change, not only at
    // the end of a test.
    QAbstractItemModelTester mTester{mTree.mModel, QAbstractItemModelTester::FailureReportingMode::QtTest};
    PanelHost mHost{mTree};
    WorkSpaceActions mActions;
};

using Entries = std::vector<std::pair<std::string, bool>>;

TEST_F(WorkSpaceActionsTest, MenusOfferTheirEntriesAndPasteOnlyWhenCopied)
{
    FixtureNode* fixture = Add(SampleFixture());
    QStandardItem* mode = fixture->child(0);
    QStandardItem* cell = mode->child(0);

    // With one fixture in a 600-pixel view this point lies below every row: only "Paste Fixture"
    // is offered, disabled while nothing is copied.
    const QPoint empty(200, 580);
    EXPECT_EQ(MenuAt(empty).entries, (Entries{{"Paste Fixture", false}}));
    EXPECT_EQ(DriveMenu([&] {
                  // No panel is passed here: the menu's entries depend only on the node under the
                  // point.
                  mActions.OnRightClickTreeNode(mTree.visualRect(fixture->index()).center(), nullptr);
              }).entries,
              (Entries{{"Delete Fixture", true},
                       {"Duplicate Fixture", true},
                       {"Copy Fixture", true},
                       {"Paste Mode", false}}));
    // After a fixture is copied, the same empty point enables its paste.
    Key(fixture, kKeyCopy);
    EXPECT_EQ(MenuAt(empty).entries, (Entries{{"Paste Fixture", true}}));

    // Cell, attribute and wheel rows need visible rectangles to be right-clicked.
    mTree.expandAll();
    const auto menuOf = [&](QStandardItem* node) {
        return DriveMenu(
                   [&] { mActions.OnRightClickTreeNode(mTree.visualRect(node->index()).center(), nullptr); })
            .entries;
    };
    EXPECT_EQ(menuOf(cell),
              (Entries{{"Delete Cell", true},
                       {"Duplicate Cell", true},
                       {"Copy Cell", true},
                       {"Paste Attribute", false}}));
    // The clipboard now holds an attribute, so only "Paste Attribute" turns on; the mode's "Paste
    // Cell" and the wheel group's "Paste Wheel" stay disabled below.
    Key(cell->child(0), kKeyCopy);
    EXPECT_EQ(menuOf(cell).back(), (std::pair<std::string, bool>{"Paste Attribute", true}));
    EXPECT_EQ(menuOf(cell->child(0)),
              (Entries{{"Delete Attribute", true}, {"Duplicate Attribute", true}, {"Copy Attribute", true}}));
    EXPECT_EQ(menuOf(mode).back(), (std::pair<std::string, bool>{"Paste Cell", false}));
    EXPECT_EQ(menuOf(fixture->child(1)), (Entries{{"Paste Wheel", false}}));
    EXPECT_EQ(menuOf(fixture->child(1)->child(0)),
              (Entries{{"Delete Wheel", true}, {"Duplicate Wheel", true}, {"Copy Wheel", true}}));

    mActions.init(&mTree, true);
    // Four entries plus the administrator's one.
    EXPECT_EQ(menuOf(fixture).size(), 5u);
    EXPECT_EQ(menuOf(fixture).back(), (std::pair<std::string, bool>{"View As JSON", true}));
}

// The group goes with a fixture's last wheel: the fixture then offers "Paste
// Wheel" after its other entries, and the paste brings the group back.
TEST_F(WorkSpaceActionsTest, AFixtureWithoutWheelsTakesAPastedWheel)
{
    using Entry = std::pair<std::string, bool>;
    const auto menuOf = [&](QStandardItem* node) {
        return DriveMenu(
                   [&] { mActions.OnRightClickTreeNode(mTree.visualRect(node->index()).center(), nullptr); })
            .entries;
    };
    // The model is not reset between roles, so fixtures from the first pass stay in the tree
    // during the second.
    for (bool administrator : {false, true}) {
        SCOPED_TRACE(administrator ? "administrator" : "user");
        mActions.init(&mTree, administrator);
        FixtureNode* bare = Add(fe_test::FixtureWithMode());
        EXPECT_EQ(menuOf(bare).back(), (Entry{"Paste Wheel", false}));

        FixtureNode* fixture = Add(SampleFixture());
        mTree.expandAll();
        Key(fixture->GetWheelsNode()->child(0), kKeyCopy);
        // Copy before delete, so the clipboard keeps the wheel after its node is gone; deleting
        // the only wheel removes the Wheels row as well.
        Key(fixture->GetWheelsNode()->child(0), kKeyDelete);
        ASSERT_EQ(fixture->GetWheelsNode(), nullptr);
        const Entries offered = menuOf(fixture);
        // Delete, Duplicate, Copy, Paste Mode and Paste Wheel make 5; the administrator's entry
        // makes 6.
        EXPECT_EQ(offered.size(), administrator ? 6u : 5u);
        EXPECT_EQ(offered.back(), (Entry{"Paste Wheel", true}));

        Menu(fixture, "Paste Wheel");
        ASSERT_NE(fixture->GetWheelsNode(), nullptr);
        // The paste gives the wheel the copy name even though "Colour" itself no longer exists.
        EXPECT_EQ(Texts(fixture->GetWheelsNode()), (std::vector<std::string>{"Colour copy"}));
        EXPECT_EQ(fixture->GetEditFixture().GetAttributeValueListCount(), 1);
        EXPECT_EQ(fixture->GetWheelsNode()->child(0)->model(), &Model());
        // One fewer than before the paste: with a Wheels row present, the fixture no longer offers
        // "Paste Wheel" itself.
        EXPECT_EQ(menuOf(fixture).size(), administrator ? 5u : 4u);
        EXPECT_EQ(menuOf(fixture->GetWheelsNode()), (Entries{{"Paste Wheel", true}}));
        // The clipboard survives the paste, so the fixture without wheels can take it too.
        EXPECT_EQ(menuOf(bare).back(), (Entry{"Paste Wheel", true}));
    }
}

TEST_F(WorkSpaceActionsTest, AttributeCopiesMoveAboveTheTargetCell)
{
    // Whatever the source attribute's channels, the paste lands just above the target cell's
    // channel 11: 12 and 13, or 12 alone when the fine channel is kNoChannel.
    struct Case {
        int coarse, fine;
        std::pair<int, int> copied, pasted;
    } const cases[] = {
        {5, 6, {0, 1}, {12, 13}},
        {9, 3, {0, 1}, {12, 13}},
        {7, Fe::kNoChannel, {0, Fe::kNoChannel}, {12, Fe::kNoChannel}},
    };
    for (Case const& c : cases) {
        auto source = fe_test::FixtureWithMode();
        source->GetMode(0)->AddCell(fe_test::CellOf({Channels(3, 2, c.coarse, c.fine)}));
        auto target = fe_test::FixtureWithMode();
        target->GetMode(0)->AddCell(fe_test::CellOf({Channels(1, 1, 11)}));
        FixtureNode* from = Add(std::move(source));
        FixtureNode* to = Add(std::move(target));
        Key(from->child(0)->child(0)->child(0), kKeyCopy);
        auto* cellNode = dynamic_cast<FixtureCellNode*>(to->child(0)->child(0));
        // Pasting on the cell appends the attribute after the cell's existing one.
        Key(cellNode, kKeyPaste);
        ASSERT_EQ(cellNode->rowCount(), 2);
        EXPECT_EQ(Text(cellNode->child(1)), "Pan");
        EXPECT_EQ(ChannelsOf(*cellNode->GetCell())[1], c.pasted);
        // The mode text shows highest channel plus one: with 11 and 12 used it reads DMX:13, with
        // 11 to 13 used it reads DMX:14.
        EXPECT_EQ(Text(to->child(0)),
                  c.pasted.second == Fe::kNoChannel ? "Mode: Basic - DMX:13" : "Mode: Basic - DMX:14");
    }
}

TEST_F(WorkSpaceActionsTest, CellCopiesStartAtZeroAndPasteAfterTheModeWithinTheChannels)
{
    // The copied cell's channels are shifted so its lowest one follows the target's top channel; a
    // -1 channel stays -1.
    struct Case {
        std::vector<Fe::Attribute> cell;
        int targetTop;
        // With target top 509 the copy would need 510, 511 and 512, so the paste is refused; with
        // 508 it ends at 511 and goes in.
        std::vector<std::pair<int, int>> pasted; // empty: refused
    } const cases[] = {
        {{Channels(1, 1, 4), Channels(3, 2, 5, 6)}, 9, {{10, -1}, {11, 12}}},
        {{Channels(1, 1, 4), Channels(3, 2, 5, 6), Channels(5, 0, -1, -1)},
         9,
         {{10, -1}, {11, 12}, {-1, -1}}},
        {{Channels(1, 1, 0), Channels(3, 2, 1, 2)}, 509, {}},
        {{Channels(1, 1, 0), Channels(3, 2, 1, 2)}, 508, {{509, -1}, {510, 511}}},
    };
    for (Case const& c : cases) {
        auto source = fe_test::FixtureWithMode();
        source->GetMode(0)->AddCell(fe_test::CellOf(c.cell));
        auto target = fe_test::FixtureWithMode();
        target->GetMode(0)->AddCell(fe_test::CellOf({Channels(1, 1, c.targetTop)}));
        FixtureNode* from = Add(std::move(source));
        FixtureNode* to = Add(std::move(target));
        Key(from->child(0)->child(0), kKeyCopy);
        auto* modeNode = dynamic_cast<FixtureModeNode*>(to->child(0));
        Key(modeNode, kKeyPaste);
        // A refused paste must leave both the row count and the mode's cell count unchanged.
        if (c.pasted.empty()) {
            EXPECT_EQ(modeNode->rowCount(), 1);
            EXPECT_EQ(modeNode->GetMode()->GetCellCount(), 1u);
            continue;
        }
        ASSERT_EQ(modeNode->rowCount(), 2);
        EXPECT_EQ(ChannelsOf(*modeNode->GetMode()->GetCell(1)), c.pasted);
        // The pasted cell keeps its name and is numbered by its position.
        EXPECT_EQ(Text(modeNode->child(1)), "Cell 2: Main");
    }
}

TEST_F(WorkSpaceActionsTest, DuplicatedModesGoBeforeTheWheels)
{
    auto fixture = SampleFixture();
    fixture->GetMode(0)->mName = CAF::String("Standard");
    // Added as temporary, to check below that a duplicate makes the fixture permanent.
    FixtureNode* node = Add(std::move(fixture), true);
    Menu(node->child(0), "Duplicate Mode");
    Menu(node->child(0), "Duplicate Mode");
    // Both copies get the same "copy" name, unlike wheels, and they sit before the Wheels row
    // rather than after it.
    EXPECT_EQ(Texts(node),
              (std::vector<std::string>{"Mode: Standard - DMX:4",
                                        "Mode: Standard copy - DMX:4",
                                        "Mode: Standard copy - DMX:4",
                                        "Wheels"}));
    EXPECT_EQ(node->GetEditFixture().GetModeCount(), 3u);
    EXPECT_FALSE(node->IsTemporary());
}

TEST_F(WorkSpaceActionsTest, DuplicatedWheelsGetTheFirstFreeCopyName)
{
    FixtureNode* node = Add(SampleFixture());
    QStandardItem* wheels = node->child(1);
    // Each pass duplicates the first wheel, so the suffix comes from the names already present:
    // copy, then copy1, then copy2.
    for (int i = 0; i < 3; ++i)
        Menu(wheels->child(0), "Duplicate Wheel");
    EXPECT_EQ(Texts(wheels),
              (std::vector<std::string>{"Colour", "Colour copy", "Colour copy1", "Colour copy2"}));
    EXPECT_EQ(node->GetEditFixture().GetAttributeValueListCount(), 4);
}

TEST_F(WorkSpaceActionsTest, DuplicatedFixturesAreNewSelectedPermanentRows)
{
    FixtureNode* kept = Add(SampleFixture("Kept"));
    Menu(kept, "Duplicate Fixture");
    ASSERT_EQ(Model().GetFixtureNodes().size(), 2u);
    FixtureNode* copy = Model().GetFixtureNodes()[1];
    // A definition of its own: saved or uploaded, it must not overwrite the original.
    EXPECT_FALSE(copy->GetEditFixture().mGuid == kept->GetEditFixture().mGuid);
    EXPECT_TRUE(copy->GetEditFixture().mGuidHistory.empty());
    EXPECT_TRUE(mTree.selectionModel()->isSelected(copy->index()));
    EXPECT_FALSE(copy->IsTemporary());

    // A temporary last fixture is replaced by its own copy.
    FixtureNode* temporary = Add(SampleFixture("Temp"), true);
    Menu(temporary, "Duplicate Fixture");
    // Three, not four: the temporary row gives way to its copy.
    ASSERT_EQ(Model().GetFixtureNodes().size(), 3u);
    EXPECT_EQ(Utf8(Model().GetFixtureNodes()[2]->GetEditFixture().mName), "Temp");
    EXPECT_FALSE(Model().GetFixtureNodes()[2]->IsTemporary());
}

TEST_F(WorkSpaceActionsTest, PasteWithNothingCopiedChangesNothing)
{
    FixtureNode* node = Add(SampleFixture());
    const std::string before = ClassOf(node->GetEditFixture())->JsonText();
    // One node of every kind, so a paste with an empty clipboard is tried at each level.
    QStandardItem* const targets[] = {node,
                                      node->child(0),
                                      node->child(0)->child(0),
                                      node->child(0)->child(0)->child(0),
                                      node->child(1),
                                      node->child(1)->child(0)};
    for (QStandardItem* target : targets)
        Key(target, kKeyPaste);
    const QPoint empty(200, 580);
    // A menu at the empty point, with nothing picked, must not change anything either.
    MenuAt(empty);
    mActions.KeyAction(kKeyPaste, nullptr);
    // The whole fixture is compared through its JSON, so no field may change.
    EXPECT_EQ(ClassOf(node->GetEditFixture())->JsonText(), before);
    EXPECT_EQ(Texts(node), (std::vector<std::string>{"Mode: Basic - DMX:4", "Wheels"}));
    EXPECT_EQ(Model().GetFixtureNodes().size(), 1u);

    // Before init there are no handlers at all.
    WorkSpaceActions fresh;
    // The check is only that this call returns.
    fresh.KeyAction(kKeyPaste, nullptr);
}

// Only the receiving node's own panel takes the pasted item; with another
// node's panel the node adds it, where the tree shows it.
TEST_F(WorkSpaceActionsTest, APanelCanTakeThePastedItem)
{
    // Which node the panel is bound to decides who takes the mode.
    for (bool const ownPanel : {true, false}) {
        SCOPED_TRACE(ownPanel ? "the node's panel" : "another node's panel");
        FixtureNode* node = Add(SampleFixture());
        Key(node->child(0), kKeyCopy);
        FakePanel panel([] {}, true);
        panel.SetNode(ownPanel ? static_cast<QObject*>(node) : static_cast<FixtureModeNode*>(node->child(0)));
        // Makes the fixture current without Click, so the host's panel is not the one used.
        mTree.setCurrentIndex(node->index());
        mActions.KeyAction(kKeyPaste, &panel);
        // The panel bound to the fixture takes the mode itself, leaving the node with one mode and
        // two rows; bound to the mode node, the fixture node adds the mode (two modes, three
        // rows).
        EXPECT_EQ(node->GetEditFixture().GetModeCount(), ownPanel ? 1u : 2u);
        EXPECT_EQ(node->rowCount(), ownPanel ? 2 : 3);
    }
}

TEST_F(WorkSpaceActionsTest, DeletingACellRenumbersItsSiblingsWithThePanelGone)
{
    auto fixture = SampleFixture();
    Fe::Mode* mode = fixture->GetMode(0);
    mode->AddCell(fe_test::CellOf({Channels(1, 1, 4)}, "Second"));
    mode->AddCell(fe_test::CellOf({Channels(1, 1, 5)}, "Third"));
    FixtureNode* node = Add(std::move(fixture));
    QStandardItem* modeNode = node->child(0);
    // Deletes "Second"; the remaining cells are renumbered by position.
    Menu(modeNode->child(1), "Delete Cell");
    EXPECT_EQ(Texts(modeNode), (std::vector<std::string>{"Cell 1: Main", "Cell 2: Third"}));
    EXPECT_EQ(Text(modeNode), "Mode: Basic - DMX:6");
    ASSERT_NE(mHost.Panel(), nullptr);
    // The panel still shown must be editable after the deletion.
    mHost.Panel()->Edit();

    // With the cell's own panel shown, through the key.
    Key(modeNode->child(1), kKeyDelete);
    EXPECT_EQ(Texts(modeNode), (std::vector<std::string>{"Cell 1: Main"}));
    EXPECT_EQ(node->GetEditFixture().GetMode(0)->GetCellCount(), 1u);
    // The key delete may close the shown panel, hence the null check.
    if (mHost.Panel() != nullptr)
        mHost.Panel()->Edit();
}

TEST_F(WorkSpaceActionsTest, DeletingAnAttributeRenewsTheModeText)
{
    FixtureNode* node = Add(SampleFixture());
    QStandardItem* cell = node->child(0)->child(0);
    // The attribute's own panel is shown while it is deleted.
    Click(cell->child(2));
    Menu(cell->child(2), "Delete Attribute");
    EXPECT_EQ(Texts(cell), (std::vector<std::string>{"Intensity", "Pan"}));
    EXPECT_EQ(Text(node->child(0)), "Mode: Basic - DMX:3");
    Key(cell->child(0), kKeyDelete);
    EXPECT_EQ(Texts(cell), (std::vector<std::string>{"Pan"}));
    ASSERT_EQ(node->GetEditFixture().GetMode(0)->GetCell(0)->mAttributes.size(), 1u);
    // The one attribute left must be Pan, with coarse channel 1.
    EXPECT_EQ(node->GetEditFixture().GetMode(0)->GetCell(0)->mAttributes[0].mCoarse, 1);
}

TEST_F(WorkSpaceActionsTest, DeletingAMiddleWheelLeavesTheLastOneWorking)
{
    FixtureNode* node = Add(SampleFixture());
    QStandardItem* wheels = node->child(1);
    Menu(wheels->child(0), "Duplicate Wheel");
    Menu(wheels->child(0), "Duplicate Wheel");
    // The panel of the middle wheel is edited, then that wheel is deleted.
    FakePanel* panel = Click(wheels->child(1));
    panel->Edit();
    Menu(wheels->child(1), "Delete Wheel");
    // The survivors keep their names; they are not renamed after the deletion.
    EXPECT_EQ(Texts(wheels), (std::vector<std::string>{"Colour", "Colour copy1"}));
    FakePanel* last = Click(wheels->child(1));
    ASSERT_NE(last, nullptr);
    last->Edit();
    // The surviving node must now point at list entry 1: the panel's edit reaches both the row
    // text and that entry.
    static_cast<FixtureAttrValuesNode*>(wheels->child(1))->OnNodeTextChanged();
    EXPECT_EQ(Text(wheels->child(1)), "Colour copy1!");
    EXPECT_EQ(Utf8(node->GetEditFixture().GetAttributeValueListAt(1)->mName), "Colour copy1!");

    // The group goes with the last wheel.
    Key(wheels->child(0), kKeyDelete);
    // After the first delete the last wheel is child 0 of the Wheels row; deleting it removes that
    // row too.
    Key(node->child(1)->child(0), kKeyDelete);
    EXPECT_EQ(node->rowCount(), 1);
    EXPECT_EQ(node->GetWheelsNode(), nullptr);
}

TEST_F(WorkSpaceActionsTest, DuplicatesWithThePanelOpenLeaveItEditable)
{
    FixtureNode* node = Add(SampleFixture());
    FakePanel* wheelPanel = Click(node->child(1)->child(0));
    // Copies the wheel through its own panel, then duplicates it while that panel stays open.
    mActions.KeyAction(kKeyCopy, wheelPanel);
    Menu(node->child(1)->child(0), "Duplicate Wheel");
    ASSERT_NE(mHost.Panel(), nullptr);
    mHost.Panel()->Edit();

    QStandardItem* attribute = node->child(0)->child(0)->child(1);
    Click(attribute);
    Menu(attribute, "Duplicate Attribute");
    ASSERT_NE(mHost.Panel(), nullptr);
    mHost.Panel()->Edit();
    // The duplicated attribute is appended at the end of the cell.
    EXPECT_EQ(Texts(node->child(0)->child(0)),
              (std::vector<std::string>{"Intensity", "Pan", "Color Wheel", "Pan"}));
}

TEST_F(WorkSpaceActionsTest, DeletingModesAndFixtures)
{
    auto fixture = SampleFixture();
    // The added mode has no cells, so its row reads DMX:0.
    fixture->mModes.Add(new Fe::Mode(CAF::String("Second")));
    FixtureNode* node = Add(std::move(fixture));
    Add(SampleFixture("Other"));
    Click(node->child(0));
    Menu(node->child(0), "Delete Mode");
    EXPECT_EQ(Texts(node), (std::vector<std::string>{"Mode: Second - DMX:0", "Wheels"}));
    EXPECT_EQ(node->GetEditFixture().GetModeCount(), 1u);
    // Deleting a fixture asks for confirmation in a QMessageBox; DriveModal answers Yes.
    ASSERT_TRUE(ks::test::DriveModal(
        [&] { Menu(node, "Delete Fixture"); },
        [](QDialog& box) { static_cast<QMessageBox&>(box).button(QMessageBox::Yes)->click(); }));
    ASSERT_EQ(Model().GetFixtureNodes().size(), 1u);
    EXPECT_EQ(Utf8(Model().GetFixtureNodes()[0]->GetEditFixture().mName), "Other");
}

TEST_F(WorkSpaceActionsTest, JsonWindowsAreFreedWhenClosed)
{
    mActions.init(&mTree, true);
    FixtureNode* node = Add(SampleFixture());
    Menu(node, "View As JSON");
    QPointer<QMainWindow> window;
    // The JSON window is found as the visible QMainWindow among the top-level widgets.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<QMainWindow*>(widget); candidate && candidate->isVisible())
            window = candidate;
    }
    ASSERT_FALSE(window.isNull());
    // Within the free area of the screen (the headless one is 800 x 600),
    // with room for a frame: its 720 pixels were taller than a small screen.
    const QRect available = window->screen()->availableGeometry();
    EXPECT_LE(window->height(), available.height() - 48);
    EXPECT_TRUE(available.contains(window->geometry()));
    auto* edit = qobject_cast<QTextEdit*>(window->centralWidget());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(edit->toPlainText().contains("Spot"));
    // Closing this window must not quit the application.
    EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose));
    window->close();
    // Runs the pending deleteLater, so the QPointer goes null only if the window deletes itself on
    // close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

} // namespace
