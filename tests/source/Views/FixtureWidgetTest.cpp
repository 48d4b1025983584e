/*
 * Tests FixtureWidget, the form that edits one Fe::Fixture, and also the itoa helper. The fixture
 * class builds a fresh sample fixture and a manufacturer library for each test. Open constructs
 * the panel and attaches spies to DataChanged and ChildViewSelected. Tests find controls by object
 * name through panel_test::Child, act on them or call the panel's slots, and then check the
 * changed model and the signal counts. Parameterised suites cover how the manufacturer combo
 * reacts to known and unknown names, the add-manufacturer dialog, and how new wheels are numbered.
 */
#include "source/Views/FixtureWidget.h"
#include "MacWin/itoa.h"
#include "PanelTestUtil.h"
#include "Support/ModalDriver.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using panel_test::Child;

class FixtureWidgetTest : public ::testing::Test {
protected:
    // The temporary flag is passed on to the panel, and the tests show that only a temporary
    // fixture shows saveToWorkspace. Each call replaces both spies, so the counts always refer to
    // the panel opened most recently.
    std::unique_ptr<FixtureWidget> Open(bool temporary = false)
    {
        auto panel = std::make_unique<FixtureWidget>(*mFixture, mLibrary.Get(), temporary, nullptr);
        mDataChanged = std::make_unique<QSignalSpy>(panel.get(), &FixtureEditorWidget::DataChanged);
        mChildViews = std::make_unique<QSignalSpy>(panel.get(), &FixtureEditorWidget::ChildViewSelected);
        return panel;
    }

    void SelectRow(FixtureWidget& panel, char const* list, int row)
    {
        auto* view = Child<QListView>(panel, list);
        // ClearAndSelect leaves exactly this one row selected, which is what the remove actions
        // work on.
        view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }

    // Reads the wheel names straight from the model rather than from the list view, so the tests
    // check the stored order.
    QStringList WheelNames() const
    {
        QStringList names;
        for (int i = 0; i < mFixture->GetAttributeValueListCount(); ++i)
            names << Fe::ToQString(mFixture->GetAttributeValueListAt(i)->mName);
        return names;
    }

    void AddWheelNamed(char const* name)
    {
        // Only the name is set, and the other wheel fields keep their default values.
        Fe::AttributeValuesList wheel;
        wheel.mName = CAF::String(name);
        mFixture->Add(wheel);
    }

    panel_test::Library mLibrary;
    // From the assertions, the sample has model Spot, manufacturer Acme, one mode and one wheel.
    std::unique_ptr<Fe::Fixture> mFixture = ws_test::SampleFixture();
    std::unique_ptr<QSignalSpy> mDataChanged;
    std::unique_ptr<QSignalSpy> mChildViews;
};

TEST_F(FixtureWidgetTest, FormShowsTheFixtureAndConstructionEmitsNothing)
{
    // An administrator with a temporary fixture sees both the save and the new-manufacturer
    // buttons. The next test checks that a limited user with a kept fixture sees neither.
    panel_test::Privilege admin(privilege::kAdministrator);
    auto panel = Open(true);
    // The size comes from the form's design.
    EXPECT_EQ(panel->size(), QSize(755, 594));
    EXPECT_EQ(Child<QLineEdit>(*panel, "mModelTextBox")->text(), "Spot");
    EXPECT_EQ(Child<QComboBox>(*panel, "mManufComboBox")->currentText(), "Acme");
    EXPECT_EQ(Child<QLabel>(*panel, "guidLabel")->text(), QString::fromLatin1(mFixture->mGuid.c_str()));
    EXPECT_EQ(Child<QListView>(*panel, "modeList")->model()->rowCount(), 1);
    EXPECT_EQ(Child<QListView>(*panel, "wheelList")->model()->rowCount(), 1);
    EXPECT_EQ(Child<QGroupBox>(*panel, "groupBox")->title(), "Modes");
    EXPECT_EQ(Child<QGroupBox>(*panel, "groupBox_2")->title(), "Wheels");
    EXPECT_FALSE(Child<QPushButton>(*panel, "saveToWorkspace")->isHidden());
    EXPECT_FALSE(Child<QPushButton>(*panel, "mNewManufacturer")->isHidden());
    QStringList const order = {"mManufComboBox",
                               "mNewManufacturer",
                               "mModelTextBox",
                               "modeList",
                               "delMode",
                               "addMode",
                               "wheelList",
                               "delWheel",
                               "addWheel",
                               "saveToWorkspace"};
    // TabOrder follows the real focus chain across the named widgets, so an equal list means
    // tabbing visits them in this order.
    EXPECT_EQ(panel_test::TabOrder(*panel, order), order);
    EXPECT_EQ(mDataChanged->count(), 0);
    EXPECT_EQ(mChildViews->count(), 0);
    panel_test::Screenshot(*panel, "FixtureWidget");
}

TEST_F(FixtureWidgetTest, AKeptFixtureOffersNoSaveAndALimitedUserNoAdd)
{
    panel_test::Privilege limited(privilege::kLimitedUser);
    auto panel = Open(false);
    EXPECT_TRUE(Child<QPushButton>(*panel, "saveToWorkspace")->isHidden());
    EXPECT_TRUE(Child<QPushButton>(*panel, "mNewManufacturer")->isHidden());
}

TEST_F(FixtureWidgetTest, SaveToWorkspaceTellsTheTree)
{
    auto panel = Open(true);
    // Saving to the workspace is reported to the tree as exactly one DataChanged.
    Child<QPushButton>(*panel, "saveToWorkspace")->click();
    EXPECT_EQ(mDataChanged->count(), 1);
}

struct ManufacturerCase {
    char const* manufacturer;
    // This is the expected highlight. addedEntries counts the combo entries added on top of the
    // library's two manufacturers.
    bool yellow;
    int addedEntries;
};

class FixtureManufacturerTest : public FixtureWidgetTest,
                                public ::testing::WithParamInterface<ManufacturerCase> {};

TEST_P(FixtureManufacturerTest, UnknownManufacturersAreAddedAndShowYellow)
{
    ManufacturerCase const& c = GetParam();
    mFixture->mManufacturer = CAF::String(c.manufacturer);
    auto panel = Open();
    auto* combo = Child<QComboBox>(*panel, "mManufComboBox");
    // The combo starts with the library's two entries, Acme and Beam. A name with no exact match,
    // such as "acme" with a different case, an empty name or "Nobody", is added as one more entry.
    EXPECT_EQ(combo->count(), 2 + c.addedEntries);
    EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.manufacturer));
    // The style sheet is one check. The pixel probe below checks that the yellow really reaches
    // the screen.
    EXPECT_EQ(combo->styleSheet().contains("background-color: yellow"), c.yellow);
    // What the user sees: the combo's face, probed away from its text and arrow.
    panel->resize(755, 594);
    // The panel has to be shown for grab to render the styled combo.
    panel->show();
    QImage const face = combo->grab().toImage();
    // The probe is taken 40 pixels from the right edge at mid-height, away from the text and the
    // drop-down arrow. Yellow means high red and green with low blue, and on failure the colour's
    // name is printed.
    QColor const probe = face.pixelColor(face.width() - 40, face.height() / 2);
    bool const looksYellow = probe.red() > 200 && probe.green() > 200 && probe.blue() < 128;
    EXPECT_EQ(looksYellow, c.yellow) << probe.name().toStdString();
    // Loading an unknown manufacturer only highlights it and does not count as an edit.
    EXPECT_EQ(mDataChanged->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixtureManufacturerTest,
                         ::testing::Values(ManufacturerCase{"Acme", false, 0},
                                           ManufacturerCase{"Beam", false, 0},
                                           ManufacturerCase{"acme", true, 1}, ManufacturerCase{"", true, 1},
                                           ManufacturerCase{"Nobody", true, 1}));

TEST_F(FixtureWidgetTest, ChoosingACachedManufacturerStoresItAndClearsTheYellow)
{
    mFixture->mManufacturer = CAF::String("Nobody");
    auto panel = Open();
    auto* combo = Child<QComboBox>(*panel, "mManufComboBox");
    // Choosing a cached entry writes it to the model, drops the yellow style and reports one
    // change.
    combo->setCurrentIndex(combo->findText("Beam"));
    EXPECT_EQ(fe_test::Utf8(mFixture->mManufacturer), "Beam");
    EXPECT_FALSE(combo->styleSheet().contains("yellow"));
    EXPECT_EQ(mDataChanged->count(), 1);
}

TEST_F(FixtureWidgetTest, TypingTheModelNameStoresEveryKeystroke)
{
    auto panel = Open();
    auto* edit = Child<QLineEdit>(*panel, "mModelTextBox");
    // Selecting all makes the typed text replace "Spot". Four keystrokes give four stored updates
    // and four DataChanged signals.
    edit->selectAll();
    QTest::keyClicks(edit, "Wash");
    EXPECT_EQ(fe_test::Utf8(mFixture->mName), "Wash");
    EXPECT_EQ(mDataChanged->count(), 4);
}

TEST_F(FixtureWidgetTest, ANewGuidShows)
{
    auto panel = Open();
    // The label follows a GUID regenerated in the model without the panel being reopened.
    mFixture->InitNewFixture();
    EXPECT_EQ(Child<QLabel>(*panel, "guidLabel")->text(), QString::fromLatin1(mFixture->mGuid.c_str()));
}

struct AddManufacturerCase {
    char const* name;
    // accept chooses OK over Cancel. stored, entries and dataChanged are the expected
    // manufacturer, combo count and signal count.
    bool accept;
    char const* stored;
    int entries;
    int dataChanged;
};

class FixtureAddManufacturerTest : public FixtureWidgetTest,
                                   public ::testing::WithParamInterface<AddManufacturerCase> {};

TEST_P(FixtureAddManufacturerTest, TheDialogNamesTheManufacturer)
{
    AddManufacturerCase const& c = GetParam();
    panel_test::Privilege admin(privilege::kAdministrator);
    mFixture->mManufacturer = CAF::String("Nobody");
    auto panel = Open();
    auto* combo = Child<QComboBox>(*panel, "mManufComboBox");
    // The first lambda clicks the button that opens the modal dialog. The second works on that
    // dialog while it runs.
    ASSERT_TRUE(ks::test::DriveModal(
        [&] { Child<QPushButton>(*panel, "mNewManufacturer")->click(); },
        [&](QDialog& dialog) {
            // The dialog's editable combo starts with the fixture's current manufacturer.
            auto* field = dialog.findChild<QComboBox*>("cbManufacturers");
            EXPECT_EQ(field->currentText(), "Nobody");
            field->setCurrentText(QString::fromUtf8(c.name));
            // Enter in the editable field is how a user commits a typed name.
            if (c.accept)
                QTest::keyClick(field, Qt::Key_Return);
            // Return may already have closed the dialog, so the button is clicked only if it is
            // still open.
            if (dialog.isVisible()) {
                auto* buttons = dialog.findChild<QDialogButtonBox*>();
                buttons->button(c.accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            }
        }));
    EXPECT_EQ(fe_test::Utf8(mFixture->mManufacturer), c.stored);
    // Counts start at 3 (Acme, Beam, Nobody). Only a new name such as Zeta Lights makes 4.
    // Accepting Nobody or Beam keeps 3 but still counts as a change, and a blank name or Cancel
    // leaves Nobody unchanged.
    EXPECT_EQ(combo->count(), c.entries);
    EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.stored));
    EXPECT_EQ(mDataChanged->count(), c.dataChanged);
    // The yellow stays exactly when nothing changed, because Nobody is still unknown.
    EXPECT_EQ(combo->styleSheet().contains("yellow"), c.dataChanged == 0);
}

// The list starts as Acme, Beam and the fixture's unknown "Nobody".
INSTANTIATE_TEST_SUITE_P(Cases, FixtureAddManufacturerTest,
                         ::testing::Values(AddManufacturerCase{"Zeta Lights", true, "Zeta Lights", 4, 1},
                                           AddManufacturerCase{"Nobody", true, "Nobody", 3, 1},
                                           AddManufacturerCase{"Beam", true, "Beam", 3, 1},
                                           AddManufacturerCase{"Zeta Lights", false, "Nobody", 3, 0},
                                           AddManufacturerCase{"   ", true, "Nobody", 3, 0}));

TEST_F(FixtureWidgetTest, AddModeNumbersByCountAndOpensTheNewMode)
{
    auto panel = Open();
    // AddItem and AddMode each append a mode named after the new count, so the sample's single
    // mode is followed by Mode 2 and Mode 3. Both new modes are empty, with 0 channels.
    panel->AddItem();
    panel->AddMode();
    ASSERT_EQ(mFixture->GetModeCount(), 3u);
    EXPECT_EQ(fe_test::Utf8(mFixture->GetMode(1)->mName), "Mode 2");
    EXPECT_EQ(fe_test::Utf8(mFixture->GetMode(2)->mName), "Mode 3");
    EXPECT_EQ(mFixture->GetMode(2)->GetCellCount(), 0u);
    EXPECT_EQ(mFixture->GetMode(2)->mNumChannels, 0u);
    EXPECT_EQ(mDataChanged->count(), 2);
    ASSERT_EQ(mChildViews->count(), 2);
    EXPECT_EQ(mChildViews->at(1).at(0).value<ChildViewType>(), kChildViewMode);
    // The second add opens its new mode at index 2.
    EXPECT_EQ(mChildViews->at(1).at(1).toInt(), 2);
}

TEST_F(FixtureWidgetTest, RemoveModeTakesTheOneSelectedRowOnly)
{
    auto panel = Open();
    panel->AddMode();
    // With no row selected, RemoveMode leaves both modes in place.
    panel->RemoveMode();
    EXPECT_EQ(mFixture->GetModeCount(), 2u) << "nothing selected";
    SelectRow(*panel, "modeList", 0);
    panel->DeleteItem();
    ASSERT_EQ(mFixture->GetModeCount(), 1u);
    EXPECT_EQ(fe_test::Utf8(mFixture->GetMode(0)->mName), "Mode 2");
    // One change comes from AddMode and one from the deletion. The failed remove adds nothing.
    EXPECT_EQ(mDataChanged->count(), 2);
}

TEST_F(FixtureWidgetTest, PasteTakesModesOnly)
{
    auto panel = Open();
    Fe::Cell cell(CAF::String("Main"), 0);
    // Only an Fe::Mode is accepted. A cell or null returns false without any signal.
    EXPECT_FALSE(panel->PasteItem(&cell));
    EXPECT_FALSE(panel->PasteItem(nullptr));
    EXPECT_EQ(mDataChanged->count(), 0);
    EXPECT_TRUE(panel->PasteItem(new Fe::Mode(CAF::String("Pasted"))));
    ASSERT_EQ(mFixture->GetModeCount(), 2u);
    EXPECT_EQ(fe_test::Utf8(mFixture->GetMode(1)->mName), "Pasted");
    EXPECT_EQ(mDataChanged->count(), 1);
}

struct WheelNameCase {
    QStringList existing;
    QString added;
};

class FixtureWheelNameTest : public FixtureWidgetTest, public ::testing::WithParamInterface<WheelNameCase> {};

TEST_P(FixtureWheelNameTest, AddWheelTakesTheFirstFreeNumberAndOpensIt)
{
    WheelNameCase const& c = GetParam();
    // Starts from the sample fixture with its one wheel removed, so the list holds only the case's
    // names.
    mFixture = ws_test::SampleFixture();
    mFixture->RemoveAttributeValues(0);
    for (QString const& name : c.existing)
        AddWheelNamed(name.toUtf8().constData());
    auto panel = Open();
    panel->AddWheel();
    QStringList expected = c.existing;
    expected << c.added;
    EXPECT_EQ(WheelNames(), expected);
    // The new wheel is appended, so its index equals the number of existing wheels. It has no
    // ranges and the span 0 to 255.
    Fe::AttributeValuesList const* added = mFixture->GetAttributeValueListAt(c.existing.size());
    EXPECT_TRUE(added->mRanges.empty());
    EXPECT_EQ(added->mLowValue, 0);
    EXPECT_EQ(added->mHighValue, 255);
    EXPECT_EQ(mDataChanged->count(), 1);
    ASSERT_EQ(mChildViews->count(), 1);
    EXPECT_EQ(mChildViews->at(0).at(0).value<ChildViewType>(), kChildViewWheel);
    // The opened child index and the list's row count both follow the appended position.
    EXPECT_EQ(mChildViews->at(0).at(1).toInt(), c.existing.size());
    EXPECT_EQ(Child<QListView>(*panel, "wheelList")->model()->rowCount(), c.existing.size() + 1);
}

// The new name uses the lowest n of at least 1 for which "Wheel n" is not taken, compared exactly.
// For example, {Wheel 1, Wheel 3} gives Wheel 2, {Wheel 2, Wheel 2} gives Wheel 1, and "wheel 2"
// in lower case does not block Wheel 2.
INSTANTIATE_TEST_SUITE_P(Cases, FixtureWheelNameTest,
                         ::testing::Values(WheelNameCase{{}, "Wheel 1"},
                                           WheelNameCase{{"Wheel 1"}, "Wheel 2"},
                                           WheelNameCase{{"Wheel 1", "Wheel 3"}, "Wheel 2"},
                                           WheelNameCase{{"Wheel 2", "Wheel 2"}, "Wheel 1"},
                                           WheelNameCase{{"Wheel 1", "wheel 2"}, "Wheel 2"},
                                           WheelNameCase{{"Wheel 1", "Wheel 1"}, "Wheel 2"}));

TEST_F(FixtureWidgetTest, NoWheelBeyondTheLimit)
{
    // Fills the fixture up to the limit, which the assertion below expects to be 999.
    while (mFixture->GetAttributeValueListCount() < FixtureWidget::kMaxWheels)
        AddWheelNamed("w");
    auto panel = Open();
    // At the limit AddWheel changes nothing and emits nothing.
    panel->AddWheel();
    EXPECT_EQ(mFixture->GetAttributeValueListCount(), 999);
    EXPECT_EQ(mDataChanged->count(), 0);
    EXPECT_EQ(mChildViews->count(), 0);
}

TEST_F(FixtureWidgetTest, RemoveWheelTakesTheOneSelectedRowOnly)
{
    AddWheelNamed("Gobos");
    auto panel = Open();
    // The sample's wheel plus Gobos make two. With nothing selected, RemoveWheel removes nothing.
    panel->RemoveWheel();
    EXPECT_EQ(mFixture->GetAttributeValueListCount(), 2);
    EXPECT_EQ(mDataChanged->count(), 0);
    SelectRow(*panel, "wheelList", 0);
    Child<QPushButton>(*panel, "delWheel")->click();
    EXPECT_EQ(WheelNames(), QStringList({"Gobos"}));
    EXPECT_EQ(mDataChanged->count(), 1);
    // The attribute keeps its reference to the removed wheel.
    EXPECT_EQ(fe_test::Utf8(mFixture->GetMode(0)->GetCell(0)->mAttributes[2].mWheelRef), "Colour");
}

TEST_F(FixtureWidgetTest, DoubleClickedRowsOpenTheirChild)
{
    AddWheelNamed("Gobos");
    auto panel = Open();
    // The views need a layout on screen for the double-click to hit a row.
    panel->show();
    auto* wheels = Child<QListView>(*panel, "wheelList");
    // Row 1 of the wheel list opens that wheel, and row 0 of the mode list opens that mode. The
    // spy records them in that order.
    panel_test::DoubleClick(*wheels, wheels->model()->index(1, 0));
    auto* modes = Child<QListView>(*panel, "modeList");
    panel_test::DoubleClick(*modes, modes->model()->index(0, 0));
    ASSERT_EQ(mChildViews->count(), 2);
    EXPECT_EQ(mChildViews->at(0).at(0).value<ChildViewType>(), kChildViewWheel);
    EXPECT_EQ(mChildViews->at(0).at(1).toInt(), 1);
    EXPECT_EQ(mChildViews->at(1).at(0).value<ChildViewType>(), kChildViewMode);
    EXPECT_EQ(mChildViews->at(1).at(1).toInt(), 0);
}

TEST_F(FixtureWidgetTest, SizeHintStaticIsTheFormsMinimum)
{
    panel_test::Privilege admin(privilege::kAdministrator);
    // Called without an instance. The test expects it to match the height of a temporary panel
    // opened as administrator.
    QSize const size = FixtureWidget::sizeHintStatic();
    EXPECT_GT(size.height(), 100);
    auto panel = Open(true);
    // The editor area takes its height.
    EXPECT_EQ(size.height(), panel->minimumSizeHint().height());
}

TEST(ItoaTest, WritesDecimalWhateverTheBase)
{
    char buffer[16];
    // The test expects decimal output whatever the base argument is. For example, -42 with base 16
    // gives "-42", and the returned pointer is the buffer passed in.
    EXPECT_STREQ(itoa(-42, buffer, 16), "-42");
    EXPECT_EQ(itoa(7, buffer, 2), buffer);
    EXPECT_STREQ(buffer, "7");
    char wide[16];
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    EXPECT_STREQ(itoa(-2147483647 - 1, wide, 10), "-2147483648");
}

} // namespace
