/*
 * Exercises the cell panel on the first cell of the first mode of a sample fixture: the form,
 * renaming, adding, removing, pasting and table edits, the channel-count editor and the Done
 * button. Open builds the panel from the fixture's cell and mode plus an on-state map, and
 * attaches spies on DataChanged, UpdateNodeText and NumChannelsChanged so each test can check
 * which signals an action sends and how often. Tests that need another fixture replace mFixture
 * and repoint mParams before calling Open.
 */
#include "source/Views/CellWidget.h"
#include "PanelTestUtil.h"
#include "source/CellAttributesModel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using panel_test::Child;

class CellWidgetTest : public ::testing::Test {
protected:
    CellWidgetTest() { mParams.mFixture = mFixture.get(); }

    // Both accessors read through mFixture on each call, so they follow a fixture that a test
    // swaps in.
    Fe::Mode& Mode() { return *mFixture->GetMode(0); }
    Fe::Cell& Cell() { return *Mode().GetCell(0); }

    std::unique_ptr<CellWidget> Open()
    {
        auto panel = std::make_unique<CellWidget>(mParams, Cell(), Mode(), mOnStates, nullptr);
        mDataChanged = std::make_unique<QSignalSpy>(panel.get(), &FixtureEditorWidget::DataChanged);
        mNodeText = std::make_unique<QSignalSpy>(panel.get(), &FixtureEditorWidget::UpdateNodeText);
        mNumChannels = std::make_unique<QSignalSpy>(panel.get(), &CellWidget::NumChannelsChanged);
        return panel;
    }

    std::unique_ptr<Fe::Fixture> mFixture = ws_test::SampleFixture();
    VelmoraParams mParams;
    // Handed to every panel and left empty in all these tests.
    OnStateMap mOnStates;
    std::unique_ptr<QSignalSpy> mDataChanged;
    std::unique_ptr<QSignalSpy> mNodeText;
    std::unique_ptr<QSignalSpy> mNumChannels;
};

TEST_F(CellWidgetTest, FormAndConstructionEmitsNothing)
{
    auto panel = Open();
    EXPECT_EQ(panel->size(), QSize(561, 405));
    EXPECT_EQ(Child<QLineEdit>(*panel, "cellNameLineEdit")->text(), "Main");
    auto* table = Child<QTableView>(*panel, "tableView");
    EXPECT_EQ(table->model()->rowCount(), 3);
    // Rows are selected whole and one at a time, which the remove test relies on when it selects
    // row 1.
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(Child<QPushButton>(*panel, "pushButton_3")->text(), "Remove Unused");
    QStringList const order = {"cellNameLineEdit", "tableView", "pushButton_4", "pushButton", "pushButton_2"};
    EXPECT_EQ(panel_test::TabOrder(*panel, order), order);
    EXPECT_EQ(mDataChanged->count() + mNodeText->count() + mNumChannels->count(), 0);
    // Widened only for the screenshot, after the size has been checked.
    panel->resize(760, 405);
    panel_test::Screenshot(*panel, "CellWidget");
}

TEST_F(CellWidgetTest, TypingTheNameStoresEveryKeystroke)
{
    auto panel = Open();
    auto* edit = Child<QLineEdit>(*panel, "cellNameLineEdit");
    edit->selectAll();
    // Each of the four keys stores the current text and refreshes the node text once, so the spy
    // counts 4; the name is not held back until editing ends.
    QTest::keyClicks(edit, "Ring");
    EXPECT_EQ(fe_test::Utf8(Cell().mName), "Ring");
    EXPECT_EQ(mNodeText->count(), 4);
}

struct AddAttributeCase {
    char const* name;
    int highestChannel; // 0-based, -1 for none
    bool wheels;
    // The first channel expected for the new attribute.
    int coarse;
    // The wheel reference expected, empty when the fixture has no wheels.
    char const* reference;
};

class CellAddAttributeTest : public CellWidgetTest, public ::testing::WithParamInterface<AddAttributeCase> {};

TEST_P(CellAddAttributeTest, ANewColorWheelTakesTheNextChannelAndTheFirstWheel)
{
    AddAttributeCase const& c = GetParam();
    // The sample is replaced by a fixture with a mode, and the params are repointed before Open so
    // the panel works on this fixture.
    mFixture = fe_test::FixtureWithMode();
    mParams.mFixture = mFixture.get();
    // Cell() reads index 0, so this added cell must be the mode's first; it holds one attribute
    // ending on highestChannel, or nothing when that is -1.
    Mode().AddCell(fe_test::CellOf(c.highestChannel >= 0
                                       ? std::vector<Fe::Attribute>{fe_test::Channels(1, 1, c.highestChannel)}
                                       : std::vector<Fe::Attribute>{}));
    if (c.wheels) {
        // Zeta is added before Alpha, and every case expects Zeta, so the new attribute takes the
        // first wheel in fixture order, not the first by name.
        for (char const* name : {"Zeta", "Alpha"}) {
            Fe::AttributeValuesList wheel;
            wheel.mName = CAF::String(name);
            mFixture->Add(wheel);
        }
    }
    auto panel = Open();
    panel->AddItem();
    ASSERT_FALSE(Cell().mAttributes.empty());
    Fe::Attribute const& added = Cell().mAttributes[Cell().mAttributes.size() - 1];
    EXPECT_EQ(std::uint32_t(added.mType), 2u);
    EXPECT_EQ(added.mNumChannels, 1);
    EXPECT_EQ(added.mCoarse, c.coarse);
    EXPECT_EQ(added.mFine, Fe::kNoChannel);
    EXPECT_EQ(added.mRangeStart, 0);
    EXPECT_EQ(added.mRangeEnd, 255);
    EXPECT_EQ(added.mDescription.Len(), 0u);
    EXPECT_EQ(fe_test::Utf8(added.mWheelRef), c.reference);
    EXPECT_EQ(mDataChanged->count(), 1);
    auto* table = Child<QTableView>(*panel, "tableView");
    QModelIndexList const selected = table->selectionModel()->selectedIndexes();
    ASSERT_FALSE(selected.isEmpty());
    // The new attribute's row, the last one, is left selected.
    EXPECT_EQ(selected.front().row(), int(Cell().mAttributes.size()) - 1);
}

// Channels are 0-based, so the new attribute takes the next free one: 7 gives 8, none gives 0, and
// 511 is the last of 512, which leaves kNoChannel.
INSTANTIATE_TEST_SUITE_P(Cases, CellAddAttributeTest,
                         ::testing::Values(AddAttributeCase{"channels up to 7", 7, true, 8, "Zeta"},
                                           AddAttributeCase{"no channels", -1, true, 0, "Zeta"},
                                           AddAttributeCase{"no wheels", 3, false, 4, ""},
                                           AddAttributeCase{
                                               "last channel used", 511, true, Fe::kNoChannel, "Zeta"}),
                         [](auto const& info) {
                             // Test names may only hold letters, digits and underscores, so e.g.
                             // 'no channels' becomes no_channels.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST_F(CellWidgetTest, RemoveSelectedAttributeTakesTheSelectedRow)
{
    auto panel = Open();
    // With no row selected, removing does nothing and emits nothing.
    panel->DeleteItem();
    EXPECT_EQ(Cell().mAttributes.size(), 3u);
    EXPECT_EQ(mDataChanged->count(), 0);
    auto* table = Child<QTableView>(*panel, "tableView");
    // After removing row 1 the former row 2 moves up to index 1, and its type, 2, is what the
    // check below reads.
    table->selectRow(1);
    Child<QPushButton>(*panel, "pushButton_4")->click();
    ASSERT_EQ(Cell().mAttributes.size(), 2u);
    EXPECT_EQ(std::uint32_t(Cell().mAttributes[1].mType), 2u);
    EXPECT_EQ(mDataChanged->count(), 1);
}

TEST_F(CellWidgetTest, RemoveUnusedDropsTheDefaultsWithoutChannels)
{
    // Replaces the sample's cell with one holding three attributes built from a type alone and one
    // made by Channels; Remove Unused must keep only that last one and report a single edit.
    Fe::Cell* defaults = new Fe::Cell(CAF::String("Main"), 0);
    for (std::uint32_t type : {1u, 41u, 14u})
        defaults->mAttributes.push_back(Fe::Attribute(lxe::FixtureAttribute(lxe::AttributeType(type))));
    defaults->mAttributes.push_back(fe_test::Channels(3, 1, 9));
    Mode().RemoveCell(0);
    Mode().AddCell(defaults);
    auto panel = Open();
    Child<QPushButton>(*panel, "pushButton_3")->click();
    ASSERT_EQ(Cell().mAttributes.size(), 1u);
    EXPECT_EQ(std::uint32_t(Cell().mAttributes[0].mType), 3u);
    EXPECT_EQ(mDataChanged->count(), 1);
}

TEST_F(CellWidgetTest, PasteAppendsACopyOfAnAttribute)
{
    auto panel = Open();
    Fe::Cell cell(CAF::String("x"), 0);
    // A cell is not an attribute, so the paste is refused; the attribute is accepted and appended
    // as row 3 with coarse 20, and neither paste emits DataChanged.
    EXPECT_FALSE(panel->PasteItem(&cell));
    auto* attribute = new Fe::Attribute(fe_test::Channels(4, 1, 20));
    EXPECT_TRUE(panel->PasteItem(attribute));
    ASSERT_EQ(Cell().mAttributes.size(), 4u);
    EXPECT_EQ(Cell().mAttributes[3].mCoarse, 20);
    EXPECT_EQ(mDataChanged->count(), 0);
}

TEST_F(CellWidgetTest, AnAcceptedTableEditReachesTheTree)
{
    auto panel = Open();
    auto* table = Child<QTableView>(*panel, "tableView");
    // Writes straight to the model with no editor; the attribute must change and DataChanged and
    // NumChannelsChanged must each be sent once.
    table->model()->setData(table->model()->index(0, CellAttributesModel::kRangeEnd), 200, Qt::EditRole);
    EXPECT_EQ(Cell().mAttributes[0].mRangeEnd, 200);
    EXPECT_EQ(mDataChanged->count(), 1);
    EXPECT_EQ(mNumChannels->count(), 1);
}

TEST_F(CellWidgetTest, DoneOpensTheMode)
{
    auto panel = Open();
    QSignalSpy parents(panel.get(), &FixtureEditorWidget::GoToParent);
    Child<QPushButton>(*panel, "pushButton_2")->click();
    ASSERT_EQ(parents.count(), 1);
    EXPECT_EQ(parents.at(0).at(0).toInt(), 0);
}

// count is what must be stored once editing ends.
struct ChannelCountCase {
    char const* name;
    char const* typed; // null: the editor is left as it opened
    int count;
};

class CellChannelCountTest : public CellWidgetTest, public ::testing::WithParamInterface<ChannelCountCase> {};

// An attribute without channels shows 0, which the editor's 1..2 cannot show.
TEST_P(CellChannelCountTest, WhatTheUserTypesIntoTheCountIsStored)
{
    Cell().mAttributes[0].mNumChannels = 0;
    auto panel = Open();
    // The panel is shown, exposed and activated so the double click opens a real spin box editor
    // inside the table.
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->activateWindow();
    auto* table = Child<QTableView>(*panel, "tableView");
    panel_test::DoubleClick(*table, table->model()->index(0, CellAttributesModel::kNumChannels));
    auto* editor = table->findChild<QSpinBox*>();
    ASSERT_NE(editor, nullptr);
    if (GetParam().typed != nullptr) {
        editor->selectAll();
        QTest::keyClicks(editor, GetParam().typed);
    }
    // Return ends the edit; Untouched expects the stored 0 to stay, even though the spin box can
    // only hold 1 or 2.
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits through a queued call.
    QCoreApplication::processEvents();
    EXPECT_EQ(Cell().mAttributes[0].mNumChannels, GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Cases, CellChannelCountTest,
                         ::testing::Values(ChannelCountCase{"One", "1", 1}, ChannelCountCase{"Two", "2", 2},
                                           ChannelCountCase{"Untouched", nullptr, 0}),
                         [](auto const& info) { return std::string(info.param.name); });

} // namespace
