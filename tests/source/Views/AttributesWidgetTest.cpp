/*
 * Drives the attribute panel against attributes of a sample fixture and checks its labels, the
 * values-list name edit, the wheel-reference combo, the range table's add and remove buttons and
 * the kept auto-offset choice. Each test builds a panel through Open, which attaches spies on
 * DataChanged and UpdateNodeText so the test can count what the panel reported. Opening a panel is
 * expected to emit nothing; only user actions that change the attribute should be counted. The
 * fixture is owned by the test class, and its pointer is placed in the params before any panel is
 * built.
 */
#include "source/Views/AttributesWidget.h"
#include "PanelTestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using panel_test::Child;

class AttributesWidgetTest : public ::testing::Test {
protected:
    // mFixture is declared first and initialised before this body runs, so get() is already valid
    // when the params take the pointer.
    AttributesWidgetTest() { mParams.mFixture = mFixture.get(); }

    // Returns a reference into the first cell of the first mode, so edits through it reach the
    // same fixture the panel sees; the sample must hold at least row+1 attributes there.
    Fe::Attribute& AttributeAt(std::size_t row) { return mFixture->GetMode(0)->GetCell(0)->mAttributes[row]; }

    std::unique_ptr<AttributesWidget> Open(Fe::Attribute& attribute)
    {
        auto panel = std::make_unique<AttributesWidget>(mParams, attribute, nullptr);
        // The spies are replaced on every Open, so counts start at zero for the newest panel and
        // refer only to it.
        mDataChanged = std::make_unique<QSignalSpy>(panel.get(), &FixtureEditorWidget::DataChanged);
        mNodeText = std::make_unique<QSignalSpy>(panel.get(), &FixtureEditorWidget::UpdateNodeText);
        return panel;
    }

    std::unique_ptr<Fe::Fixture> mFixture = ws_test::SampleFixture();
    VelmoraParams mParams;
    // Holds the auto-offset key for every test, because the auto-offset test writes that stored
    // setting.
    panel_test::KeptSetting mKept{AttributesWidget::kAutoOffsetKey};
    std::unique_ptr<QSignalSpy> mDataChanged;
    std::unique_ptr<QSignalSpy> mNodeText;
};

TEST_F(AttributesWidgetTest, AnOwnListAttributeShowsItsFieldsAndNamesItsList)
{
    Fe::Attribute& pan = AttributeAt(1); // Pan on 1/2, 16-bit
    pan.mDescription = CAF::String("Pan");
    pan.mValues = fe_test::ListOf({{0, 127}, {128, 255}});
    auto panel = Open(pan);
    EXPECT_EQ(panel->size(), QSize(450, 506));
    EXPECT_EQ(Child<QLabel>(*panel, "attrName")->text(), "Pan");
    EXPECT_EQ(Child<QLabel>(*panel, "attrDescription")->text(), "Pan");
    EXPECT_EQ(Child<QLabel>(*panel, "numChannels")->text(), "2");
    EXPECT_EQ(Child<QLabel>(*panel, "course")->text(), "2");
    EXPECT_EQ(Child<QLabel>(*panel, "fine")->text(), "3");
    EXPECT_EQ(Child<QLabel>(*panel, "rStart")->text(), "0");
    EXPECT_EQ(Child<QLabel>(*panel, "rEnd")->text(), "255");
    // An attribute with its own list shows the list group and hides the wheel-reference widget;
    // the wheel test checks the reverse.
    EXPECT_TRUE(Child<QWidget>(*panel, "attrValuesRefWidget")->isHidden());
    EXPECT_FALSE(Child<QGroupBox>(*panel, "attrValuesListGroup")->isHidden());
    EXPECT_EQ(Child<QTableView>(*panel, "attrValuesTable")->model()->rowCount(), 2);
    // After opening, the list carries the name PanValues, and the zero spy total below shows that
    // this naming emits no signal.
    EXPECT_EQ(fe_test::Utf8(pan.mValues.mName), "PanValues");
    EXPECT_EQ(Child<QLineEdit>(*panel, "attrValuesListNameLineEdit")->text(), "PanValues");
    // The expected focus chain runs from the wheel combo through the list name, the table, and the
    // remove and add buttons to the auto-offset box.
    QStringList const order = {"attrValuesRefCombo",
                               "attrValuesListNameLineEdit",
                               "attrValuesTable",
                               "removeButton",
                               "addButton",
                               "enableAutoOffset"};
    EXPECT_EQ(panel_test::TabOrder(*panel, order), order);
    EXPECT_EQ(mDataChanged->count() + mNodeText->count(), 0);
    panel_test::Screenshot(*panel, "AttributesWidget");
}

TEST_F(AttributesWidgetTest, AnAttributeWithoutChannelsShowsZeroForBoth)
{
    // Built from type 3 alone rather than taken from the fixture, so it has no channels, and every
    // channel label must read 0.
    Fe::Attribute attribute(lxe::FixtureAttribute(lxe::AttributeType(3)));
    auto panel = Open(attribute);
    EXPECT_EQ(Child<QLabel>(*panel, "course")->text(), "0");
    EXPECT_EQ(Child<QLabel>(*panel, "fine")->text(), "0");
    EXPECT_EQ(Child<QLabel>(*panel, "numChannels")->text(), "0");
}

TEST_F(AttributesWidgetTest, TheListNameFollowsTheFieldButNeverEmpties)
{
    Fe::Attribute& intensity = AttributeAt(0);
    intensity.mValues.mName = CAF::String("Dimmer");
    auto panel = Open(intensity);
    auto* edit = Child<QLineEdit>(*panel, "attrValuesListNameLineEdit");
    EXPECT_EQ(edit->text(), "Dimmer");
    // Clearing the whole field must leave the stored name as it was and emit nothing, so the list
    // never ends up unnamed.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(fe_test::Utf8(intensity.mValues.mName), "Dimmer");
    EXPECT_EQ(mDataChanged->count(), 0);
    // Each of the three keys D, i and m stores a non-empty name and emits one DataChanged, which
    // gives the count of 3 below; list renames never touch the node text.
    QTest::keyClicks(edit, "Dim");
    EXPECT_EQ(fe_test::Utf8(intensity.mValues.mName), "Dim");
    // Each stored name is an edit of the fixture.
    EXPECT_EQ(mDataChanged->count(), 3);
    EXPECT_EQ(mNodeText->count(), 0);
}

// reference is what mWheelRef holds before opening; shownIndex is the combo index expected, -1
// when the reference names no wheel or is empty.
struct WheelRefCase {
    char const* name;
    char const* reference;
    int shownIndex;
};

class AttributeWheelRefTest : public AttributesWidgetTest,
                              public ::testing::WithParamInterface<WheelRefCase> {};

TEST_P(AttributeWheelRefTest, AWheelAttributeChoosesAmongTheWheels)
{
    WheelRefCase const& c = GetParam();
    Fe::AttributeValuesList gobos;
    gobos.mName = CAF::String("Gobos");
    // A second wheel is added so the combo offers two entries, Colour and Gobos.
    mFixture->Add(gobos);
    Fe::Attribute& wheel = AttributeAt(2);
    wheel.mWheelRef = CAF::String(c.reference);
    auto panel = Open(wheel);
    EXPECT_TRUE(Child<QGroupBox>(*panel, "attrValuesListGroup")->isHidden());
    EXPECT_FALSE(Child<QWidget>(*panel, "attrValuesRefWidget")->isHidden());
    auto* combo = Child<QComboBox>(*panel, "attrValuesRefCombo");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Colour");
    EXPECT_EQ(combo->itemText(1), "Gobos");
    EXPECT_EQ(combo->currentIndex(), c.shownIndex);
    EXPECT_EQ(fe_test::Utf8(wheel.mWheelRef), c.reference) << "opening changes nothing";
    EXPECT_EQ(mDataChanged->count(), 0);
    // Picks the other entry: shown 1 gives 1 - 1 = 0, while shown -1 is raised to 0 by max and
    // gives index 1, Gobos; the pick is stored and counted as one edit.
    combo->setCurrentIndex(1 - std::max(c.shownIndex, 0));
    EXPECT_EQ(fe_test::Utf8(wheel.mWheelRef), combo->currentText().toStdString());
    EXPECT_EQ(mDataChanged->count(), 1);
}

// Known names the added wheel; Removed names a wheel the fixture lacks and None is empty, and both
// leave the combo with no selection.
INSTANTIATE_TEST_SUITE_P(Cases, AttributeWheelRefTest,
                         ::testing::Values(WheelRefCase{"Known", "Gobos", 1},
                                           WheelRefCase{"Removed", "Prisms", -1},
                                           WheelRefCase{"None", "", -1}),
                         [](auto const& info) { return std::string(info.param.name); });

struct RemovalCase {
    char const* name;
    std::vector<std::pair<int, int>> selectedCells; // (row, column), in selection order
    int current; // current row when nothing is selected, -1 none
    // The ranges expected to remain after removal, in order.
    fe_test::Bounds left;
};

class RangeRemovalTest : public AttributesWidgetTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RangeRemovalTest, MinusRemovesEachSelectedRowOnce)
{
    RemovalCase const& c = GetParam();
    Fe::Attribute& intensity = AttributeAt(0);
    // Four ranges are set up so the expected number of edits is 4 minus the ranges left, e.g.
    // WholeRow leaves 3 and expects one edit, although three cells of that row were selected.
    intensity.mValues = fe_test::ListOf({{0, 9}, {10, 19}, {20, 29}, {30, 39}});
    auto panel = Open(intensity);
    auto* table = Child<QTableView>(*panel, "attrValuesTable");
    QItemSelectionModel* selection = table->selectionModel();
    if (c.current >= 0)
        selection->setCurrentIndex(table->model()->index(c.current, 0), QItemSelectionModel::NoUpdate);
    for (auto const& [row, column] : c.selectedCells)
        selection->select(table->model()->index(row, column), QItemSelectionModel::Select);
    Child<QPushButton>(*panel, "removeButton")->click();
    EXPECT_EQ(fe_test::BoundsOf(intensity.mValues), c.left);
    // One edit of the fixture per removed range.
    EXPECT_EQ(mDataChanged->count(), 4 - int(c.left.size()));
}

// RowsThreeThenOne selects rows out of order and both go; CurrentRowOnly removes just the current
// row; NothingAtAll removes nothing and emits nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeRemovalTest,
    ::testing::Values(RemovalCase{"WholeRow", {{1, 0}, {1, 1}, {1, 2}}, -1, {{0, 9}, {20, 29}, {30, 39}}},
                      RemovalCase{"RowsThreeThenOne", {{3, 1}, {1, 0}}, -1, {{0, 9}, {20, 29}}},
                      RemovalCase{"CurrentRowOnly", {}, 2, {{0, 9}, {10, 19}, {30, 39}}},
                      RemovalCase{"NothingAtAll", {}, -1, {{0, 9}, {10, 19}, {20, 29}, {30, 39}}}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(AttributesWidgetTest, PlusAsksTheModelForARange)
{
    Fe::Attribute& intensity = AttributeAt(0);
    intensity.mValues = fe_test::ListOf({{0, 9}});
    auto panel = Open(intensity);
    // Only the count of ranges and of edits is checked, not the bounds of the new range.
    Child<QPushButton>(*panel, "addButton")->click();
    EXPECT_EQ(intensity.mValues.mRanges.size(), 2u);
    EXPECT_EQ(mDataChanged->count(), 1);
}

TEST_F(AttributesWidgetTest, AutoOffsetIsKeptForTheNextPanelUnderItsOwnKey)
{
    panel_test::KeptSetting wheelKey("wheelAutoOffset");
    // The wheel key is set to true first and must still be true after all rounds, however the
    // attribute box is clicked.
    GlobalSettings::setValue<bool>("wheelAutoOffset", true);
    for (bool const state : {false, true, false}) {
        {
            // The inner scope destroys this panel before the next one opens, so the choice must
            // already be stored when the scope ends.
            auto panel = Open(AttributeAt(0));
            auto* box = Child<QCheckBox>(*panel, "enableAutoOffset");
            // First sets the box to the opposite of state, so the second click always ends on
            // state and is a real change; e.g. state false on a box opened checked skips this
            // click and the next one unchecks.
            if (box->isChecked() == state)
                box->click();
            box->click();
        }
        auto next = Open(AttributeAt(1));
        EXPECT_EQ(Child<QCheckBox>(*next, "enableAutoOffset")->isChecked(), state);
        EXPECT_EQ(GlobalSettings::getValue<bool>(AttributesWidget::kAutoOffsetKey), state);
    }
    EXPECT_TRUE(GlobalSettings::getValue<bool>("wheelAutoOffset")) << "the wheels' choice is apart";
}

} // namespace
