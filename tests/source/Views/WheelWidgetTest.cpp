/*
 * Tests the wheel editor panel on a three-slot wheel that the fixture builds. They cover the form
 * and its tab order, renaming, the colour chooser opened from a slot's swatch, adding and removing
 * slots, the done button and the stored auto-offset choice. The panel edits the fixture's mWheel
 * in place, so the tests read results from mWheel directly. Open arms spies on DataChanged and
 * UpdateNodeText, so edits and renames are counted per panel. KeptSetting puts the wheel's
 * auto-offset choice back after each test.
 */
#include "source/Views/WheelWidget.h"
#include "PanelTestUtil.h"
#include "Support/ModalDriver.h"
#include "source/ColourWheelModel.h"
#include "source/colourutil.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using panel_test::Child;

class WheelWidgetTest : public ::testing::Test {
protected:
    // Three adjacent slots. Only the first has a colour, and the chooser test expects that colour
    // to be offered first; the second has none, so the chooser starts from black.
    WheelWidgetTest()
    {
        mWheel.mName = CAF::String("Colour");
        utl::Colour blue(0xFF0000FFu);
        mWheel.mRanges.push_back(lxe::AttrValueRange(0, 9, CAF::String("Open"), blue));
        mWheel.mRanges.push_back(lxe::AttrValueRange(10, 19, CAF::String("Slot")));
        mWheel.mRanges.push_back(lxe::AttrValueRange(20, 29, CAF::String("Other")));
    }

    // Each call replaces both spies, so their counts only cover the panel opened last.
    std::unique_ptr<WheelWidget> Open(bool nameEditable = true)
    {
        auto panel = std::make_unique<WheelWidget>(mWheel, nameEditable, nullptr);
        mDataChanged = std::make_unique<QSignalSpy>(panel.get(), &FixtureEditorWidget::DataChanged);
        mNodeText = std::make_unique<QSignalSpy>(panel.get(), &FixtureEditorWidget::UpdateNodeText);
        return panel;
    }

    static QTableView* Table(WheelWidget& panel) { return Child<QTableView>(panel, "tableView"); }

    // Double-clicks the cell while a driver answers the chooser; false when none showed.
    bool DoubleClickAnswering(WheelWidget& panel, int row, int column, QColor const& pick, bool accept,
                              QColor* offered = nullptr)
    {
        QTableView* table = Table(panel);
        // The first lambda makes the double-click and the second answers whatever modal shows. The
        // offered colour is read before pick overwrites it.
        return ks::test::DriveModal(
            [&] { panel_test::DoubleClick(*table, table->model()->index(row, column)); },
            [&](QDialog& dialog) {
                auto* chooser = qobject_cast<QColorDialog*>(&dialog);
                ASSERT_NE(chooser, nullptr);
                EXPECT_EQ(chooser->windowTitle(), "Select Colour");
                if (offered != nullptr)
                    *offered = chooser->currentColor();
                chooser->setCurrentColor(pick);
                if (accept)
                    chooser->accept();
                else
                    chooser->reject();
            });
    }

    Fe::AttributeValuesList mWheel;
    // Reads the stored choice as the fixture starts and puts it back, or removes it, as the
    // fixture ends.
    panel_test::KeptSetting mKept{WheelWidget::kAutoOffsetKey};
    std::unique_ptr<QSignalSpy> mDataChanged;
    std::unique_ptr<QSignalSpy> mNodeText;
};

TEST_F(WheelWidgetTest, FormAndConstructionEmitsNothing)
{
    auto panel = Open();
    EXPECT_EQ(panel->size(), QSize(482, 322));
    EXPECT_EQ(Child<QLineEdit>(*panel, "name")->text(), "Colour");
    EXPECT_TRUE(Child<QLineEdit>(*panel, "name")->isEnabled());
    EXPECT_EQ(Table(*panel)->model()->rowCount(), 3);
    EXPECT_EQ(Child<QCheckBox>(*panel, "enableAutoOffset")->toolTip(),
              "Subsequent ranges will be offset automatically");
    // TabOrder walks the focus chain from the first name and keeps only listed names, so an equal
    // list means focus visits them in exactly this order.
    QStringList const order = {
        "name", "tableView", "delButton", "addButton", "doneButton", "enableAutoOffset"};
    EXPECT_EQ(panel_test::TabOrder(*panel, order), order);
    // A sum of zero shows that neither signal fired while the panel was built.
    EXPECT_EQ(mDataChanged->count() + mNodeText->count(), 0);
    panel_test::Screenshot(*panel, "WheelWidget");
    // The second panel is a temporary, destroyed at the end of this statement; only the enabled
    // state of its name field is checked.
    EXPECT_FALSE(Open(false)->findChild<QLineEdit*>("name")->isEnabled());
}

TEST_F(WheelWidgetTest, RenamingFollowsEveryKeystroke)
{
    auto panel = Open();
    auto* edit = Child<QLineEdit>(*panel, "name");
    edit->selectAll();
    // selectAll makes the first keystroke replace "Colour". Each of the four characters then
    // renames the wheel once, which gives the count of 4.
    QTest::keyClicks(edit, "Gobo");
    EXPECT_EQ(fe_test::Utf8(mWheel.mName), "Gobo");
    EXPECT_EQ(mNodeText->count(), 4);
}

struct ChooserCase {
    char const* name;
    QRgb picked;
};

// Each ChooserCase runs the whole test, and its name becomes the test's suffix.
class WheelChooserTest : public WheelWidgetTest, public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(WheelChooserTest, AChosenColourIsStoredAndNamesTheSlot)
{
    QColor const picked = QColor::fromRgb(GetParam().picked);
    auto panel = Open();
    panel->show();
    QColor offered;
    // Only the swatch column opens the chooser; the answer accepts the picked colour.
    ASSERT_TRUE(DoubleClickAnswering(*panel, 0, ColourWheelModel::kSwatch, picked, true, &offered));
    EXPECT_EQ(offered, QColor(Qt::blue)) << "the slot's colour is offered first";
    EXPECT_EQ(mWheel.mRanges[0].GetColour().Value(), picked.rgba());
    bool found = false;
    QString nearest;
    // The expected description comes from the same nearest-colour lookup, so the test does not
    // depend on the colour table's names.
    ColourUtil::instance()->nearestColour(picked, &found, nearest);
    EXPECT_EQ(fe_test::Utf8(mWheel.mRanges[0].GetDescription()), nearest.toStdString());
    EXPECT_EQ(mDataChanged->count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, WheelChooserTest,
                         ::testing::Values(ChooserCase{"PureRed", 0xFFFF0000u},
                                           ChooserCase{"DarkGreen", 0xFF006400u},
                                           ChooserCase{"Odd", 0xFF123456u}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(WheelWidgetTest, ASlotWithoutColourOffersBlackAndCancelChangesNothing)
{
    auto panel = Open();
    panel->show();
    QColor offered;
    // Rejecting the chooser must leave the slot's description and colour as they were.
    ASSERT_TRUE(DoubleClickAnswering(*panel, 1, ColourWheelModel::kSwatch, QColor(Qt::red), false, &offered));
    EXPECT_EQ(offered, QColor(Qt::black));
    EXPECT_EQ(fe_test::Utf8(mWheel.mRanges[1].GetDescription()), "Slot");
    EXPECT_EQ(mWheel.mRanges[1].GetColour().Value(), 0xFF000000u);
}

TEST_F(WheelWidgetTest, OnlyTheSwatchOpensTheChooser)
{
    auto panel = Open();
    panel->show();
    QWidget* seen = nullptr;
    QTimer watch;
    // Any modal that shows is recorded and rejected. The timer keeps running inside a dialog's own
    // event loop, so a blocking chooser would still be closed.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            seen = modal;
            static_cast<QDialog*>(modal)->reject();
        }
    });
    watch.start(5);
    // The panel's handler is called directly on the non-swatch columns, without a mouse.
    panel->OnRowDoubleClicked(Table(*panel)->model()->index(0, ColourWheelModel::kName));
    panel->OnRowDoubleClicked(Table(*panel)->model()->index(0, ColourWheelModel::kColourCode));
    // 20 ms gives the 5 ms timer several chances to see a modal.
    QTest::qWait(20);
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(fe_test::Utf8(mWheel.mRanges[0].GetDescription()), "Open");
}

TEST_F(WheelWidgetTest, AddEntrySelectsTheNewSlotOrNothing)
{
    auto panel = Open();
    Child<QPushButton>(*panel, "addButton")->click();
    ASSERT_EQ(mWheel.mRanges.size(), 4u);
    QModelIndexList selected = Table(*panel)->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), 3);
    EXPECT_EQ(selected.front().column(), 0);

    // Ending the last slot at 255 leaves no DMX value for another slot. AddItem then adds nothing
    // and clears the selection.
    mWheel.mRanges.back().SetDmxHi(255);
    panel->AddItem();
    EXPECT_EQ(mWheel.mRanges.size(), 4u) << "no room left";
    EXPECT_TRUE(Table(*panel)->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(mDataChanged->count(), 1) << "only the added slot is an edit";
}

TEST_F(WheelWidgetTest, MinusRemovesTheSelectedRowsOnceOrTheCurrentOne)
{
    auto panel = Open();
    QTableView* table = Table(*panel);
    // Removes "Slot", which leaves "Open" and "Other".
    table->selectRow(1);
    Child<QPushButton>(*panel, "delButton")->click();
    ASSERT_EQ(mWheel.mRanges.size(), 2u);
    EXPECT_EQ(fe_test::Utf8(mWheel.mRanges[1].GetDescription()), "Other");
    table->selectionModel()->clearSelection();
    // With no selection, DeleteItem falls back to the current index's row, 0, which removes
    // "Open".
    table->selectionModel()->setCurrentIndex(table->model()->index(0, 2), QItemSelectionModel::NoUpdate);
    panel->DeleteItem();
    ASSERT_EQ(mWheel.mRanges.size(), 1u);
    EXPECT_EQ(fe_test::Utf8(mWheel.mRanges[0].GetDescription()), "Other");
}

TEST_F(WheelWidgetTest, DoneOpensTheFixture)
{
    auto panel = Open();
    QSignalSpy parents(panel.get(), &FixtureEditorWidget::GoToParent);
    Child<QPushButton>(*panel, "doneButton")->click();
    ASSERT_EQ(parents.count(), 1);
    EXPECT_EQ(parents.at(0).at(0).toInt(), 1);
}

TEST_F(WheelWidgetTest, AutoOffsetIsKeptForTheNextPanelUnderItsOwnKey)
{
    bool const stored = GlobalSettings::hasValue("attributeAutoOffset");
    bool const before = GlobalSettings::getValue<bool>("attributeAutoOffset");
    {
        panel_test::KeptSetting attributeKey("attributeAutoOffset");
        GlobalSettings::setValue<bool>("attributeAutoOffset", !before);
        // For each state the first panel ends with a real click into that state. If the box
        // already shows it, one click leaves it and the next comes back.
        for (bool const state : {false, true}) {
            {
                // The inner scope destroys this panel before the next one opens, so the next panel
                // can only learn the state from the stored setting.
                auto panel = Open();
                auto* box = Child<QCheckBox>(*panel, "enableAutoOffset");
                if (box->isChecked() == state)
                    box->click();
                box->click();
            }
            auto next = Open();
            EXPECT_EQ(Child<QCheckBox>(*next, "enableAutoOffset")->isChecked(), state);
            EXPECT_EQ(GlobalSettings::getValue<bool>(WheelWidget::kAutoOffsetKey), state);
        }
        // The attribute key was set to the opposite value beforehand. It must still hold that
        // value, which shows the wheel writes only under its own key.
        EXPECT_EQ(GlobalSettings::getValue<bool>("attributeAutoOffset"), !before);
    }
    // The attributes' choice is left as it was found, stored or not, for the tests after this one.
    EXPECT_EQ(GlobalSettings::hasValue("attributeAutoOffset"), stored);
    EXPECT_EQ(GlobalSettings::getValue<bool>("attributeAutoOffset"), before);
}

} // namespace
