/*
 * Tests ModeWidget, the panel that edits one mode of a fixture: its name, its channel count and
 * its cell list. The fixture class builds a fixture holding one mode and points the params at it.
 * Open then constructs the panel and attaches spies to four of its signals. Most cases cover the
 * channel box and its Auto box. A stored count of 0 means automatic, and in that case the box
 * shows the highest channel in use plus one. The remaining cases check how cells are added,
 * removed and pasted, and how the panel moves to the parent or a child view.
 */
#include "source/Views/ModeWidget.h"
#include "PanelTestUtil.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace {

using panel_test::Child;

class ModeWidgetTest : public ::testing::Test {
protected:
    // The params must point at the current fixture before Open. A test that replaces mFixture has
    // to reset this pointer as well.
    ModeWidgetTest() { mParams.mFixture = mFixture.get(); }

    Fe::Mode& Mode() { return *mFixture->GetMode(0); }

    std::unique_ptr<ModeWidget> Open()
    {
        auto panel = std::make_unique<ModeWidget>(mParams, Mode(), nullptr);
        mDataChanged = std::make_unique<QSignalSpy>(panel.get(), &FixtureEditorWidget::DataChanged);
        mNodeText = std::make_unique<QSignalSpy>(panel.get(), &FixtureEditorWidget::UpdateNodeText);
        mChildViews = std::make_unique<QSignalSpy>(panel.get(), &FixtureEditorWidget::ChildViewSelected);
        mParents = std::make_unique<QSignalSpy>(panel.get(), &FixtureEditorWidget::GoToParent);
        return panel;
    }

    // Types a count into the box and leaves it, as a user does.
    static void TypeCount(ModeWidget& panel, char const* text)
    {
        // Selecting all makes the typed text replace the value shown.
        auto* box = Child<QSpinBox>(panel, "numChannels");
        box->selectAll();
        QTest::keyClicks(box, text);
        // keyClicks alone does not leave the box, so editingFinished is emitted by hand to commit
        // the count the way a user does.
        emit box->editingFinished();
    }

    std::unique_ptr<Fe::Fixture> mFixture = fe_test::FixtureWithMode();
    VelmoraParams mParams;
    std::unique_ptr<QSignalSpy> mDataChanged;
    std::unique_ptr<QSignalSpy> mNodeText;
    std::unique_ptr<QSignalSpy> mChildViews;
    std::unique_ptr<QSignalSpy> mParents;
};

TEST_F(ModeWidgetTest, FormAndConstructionEmitsNothing)
{
    Mode().AddCell(fe_test::CellOf({fe_test::Channels(1, 1, 0)}));
    auto panel = Open();
    EXPECT_EQ(panel->size(), QSize(458, 395));
    EXPECT_EQ(panel->windowTitle(), "Dialog");
    EXPECT_EQ(Child<QLineEdit>(*panel, "modeName")->text(), "Basic");
    // The placeholder is shown when the name is empty.
    EXPECT_EQ(Child<QLineEdit>(*panel, "modeName")->placeholderText(), "Mode 1");
    EXPECT_EQ(Child<QSpinBox>(*panel, "numChannels")->maximum(), 512);
    EXPECT_EQ(Child<QCheckBox>(*panel, "numChannelsAuto")->text(), "Auto");
    EXPECT_EQ(Child<QListView>(*panel, "cellList")->model()->rowCount(), 1);
    QStringList const order = {"modeName",
                               "numChannels",
                               "numChannelsAuto",
                               "cellList",
                               "removeCellButton",
                               "addCellButton",
                               "toParentButton"};
    EXPECT_EQ(panel_test::TabOrder(*panel, order), order);
    // The sum is 0 only if none of the three signals fired.
    EXPECT_EQ(mDataChanged->count() + mNodeText->count() + mChildViews->count(), 0);
    panel_test::Screenshot(*panel, "ModeWidget");
}

struct CountCase {
    std::uint32_t declared;
    // declared goes into mNumChannels, shown is the expected box value and automatic is the
    // expected Auto state.
    int highestChannel; // 0-based, -1 for none
    int shown;
    bool automatic;
};

class ModeCountTest : public ModeWidgetTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ModeCountTest, TheBoxShowsTheDeclaredOrTheAutomaticCount)
{
    CountCase const& c = GetParam();
    Mode().mNumChannels = c.declared;
    if (c.highestChannel >= 0)
        Mode().AddCell(fe_test::CellOf({fe_test::Channels(1, 1, c.highestChannel)}));
    auto panel = Open();
    // A declared 0 is automatic and shows the highest channel plus one, so 11 gives 12, or 0 with
    // no cells. A nonzero count shows as declared with Auto off, even 512 with no channels.
    EXPECT_EQ(Child<QSpinBox>(*panel, "numChannels")->value(), c.shown);
    EXPECT_EQ(Child<QCheckBox>(*panel, "numChannelsAuto")->isChecked(), c.automatic);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeCountTest,
                         ::testing::Values(CountCase{0, -1, 0, true}, CountCase{0, 11, 12, true},
                                           CountCase{24, 11, 24, false}, CountCase{512, -1, 512, false}));

TEST_F(ModeWidgetTest, UncheckingAutoDeclaresTheShownCount)
{
    Mode().AddCell(fe_test::CellOf({fe_test::Channels(1, 1, 11)}));
    auto panel = Open();
    // Unticking Auto declares the automatic count, here 12, and updates the node text once.
    Child<QCheckBox>(*panel, "numChannelsAuto")->click();
    EXPECT_EQ(Mode().mNumChannels, 12u);
    EXPECT_EQ(mNodeText->count(), 1);
}

TEST_F(ModeWidgetTest, ATypedCountIsDeclaredAndAutoGoesOff)
{
    auto panel = Open();
    TypeCount(*panel, "24");
    EXPECT_EQ(Mode().mNumChannels, 24u);
    EXPECT_FALSE(Child<QCheckBox>(*panel, "numChannelsAuto")->isChecked());
    // At least one update is expected, since the keystrokes may each emit one before the box is
    // left.
    EXPECT_GE(mNodeText->count(), 1);
}

TEST_F(ModeWidgetTest, LeavingTheBoxWithoutAChangeKeepsTheCount)
{
    Mode().AddCell(fe_test::CellOf({fe_test::Channels(1, 1, 11)}));
    auto panel = Open();
    auto* box = Child<QSpinBox>(*panel, "numChannels");
    // Leaving the box twice without typing must not turn the automatic 12 into a declared count.
    emit box->editingFinished();
    emit box->editingFinished();
    EXPECT_EQ(Mode().mNumChannels, 0u) << "automatic stays automatic";
    EXPECT_TRUE(Child<QCheckBox>(*panel, "numChannelsAuto")->isChecked());
    EXPECT_EQ(mNodeText->count(), 0);
}

// A count of 0 is automatic whichever way the user reaches it: "Auto" shows
// it, and the box shows the automatic count.
TEST_F(ModeWidgetTest, ACountOfZeroShowsAsAuto)
{
    struct Case {
        char const* what;
        std::uint32_t declared;
        int highestChannel; // 0-based, -1 for none
        bool untickAuto;    // else 0 is typed
        int shown;
    };
    const Case kCases[] = {
        {"0 typed over a declared count", 8, 11, false, 12},
        {"0 typed, no channels", 8, -1, false, 0},
        {"0 typed with Auto ticked", 0, 11, false, 12},
        {"Auto unticked over the count 0", 0, -1, true, 0},
    };
    // Each case rebuilds the fixture, the params and the panel so no state carries over. For
    // example, typing 0 over a declared 8 with channel 11 in use stores 0, ticks Auto and shows
    // 12.
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.what);
        mFixture = fe_test::FixtureWithMode();
        mParams.mFixture = mFixture.get();
        Mode().mNumChannels = c.declared;
        if (c.highestChannel >= 0)
            Mode().AddCell(fe_test::CellOf({fe_test::Channels(1, 1, c.highestChannel)}));
        auto panel = Open();
        if (c.untickAuto)
            Child<QCheckBox>(*panel, "numChannelsAuto")->click();
        else
            TypeCount(*panel, "0");
        EXPECT_EQ(Mode().mNumChannels, 0u);
        EXPECT_TRUE(Child<QCheckBox>(*panel, "numChannelsAuto")->isChecked());
        EXPECT_EQ(Child<QSpinBox>(*panel, "numChannels")->value(), c.shown);
        EXPECT_GE(mNodeText->count(), 1);
    }
}

TEST_F(ModeWidgetTest, CheckingAutoFollowsTheChannelsAddedMeanwhile)
{
    Mode().mNumChannels = 4;
    Mode().AddCell(fe_test::CellOf({fe_test::Channels(1, 1, 2)}));
    auto panel = Open();
    // This channel is added to the model after the panel opened, so ticking Auto must count from
    // the model as it is now. That gives 10 rather than the 3 known when the panel opened.
    Mode().GetCell(0)->mAttributes.push_back(fe_test::Channels(3, 1, 9));
    Child<QCheckBox>(*panel, "numChannelsAuto")->click();
    EXPECT_EQ(Mode().mNumChannels, 0u);
    EXPECT_EQ(Child<QSpinBox>(*panel, "numChannels")->value(), 10);
    EXPECT_EQ(mNodeText->count(), 1);
}

TEST_F(ModeWidgetTest, TypingTheNameStoresEveryKeystroke)
{
    auto panel = Open();
    auto* edit = Child<QLineEdit>(*panel, "modeName");
    edit->selectAll();
    QTest::keyClicks(edit, "Ext");
    EXPECT_EQ(fe_test::Utf8(Mode().mName), "Ext");
    // Three keystrokes give three stored name updates, each reported as node text.
    EXPECT_EQ(mNodeText->count(), 3);
}

TEST_F(ModeWidgetTest, AddCellAppendsMainWithTheSixteenDefaultsAndOpensIt)
{
    Mode().AddCell(fe_test::CellOf({fe_test::Channels(1, 1, 0)}));
    Mode().AddCell(fe_test::CellOf({fe_test::Channels(1, 1, 1)}));
    auto panel = Open();
    Child<QPushButton>(*panel, "addCellButton")->click();
    ASSERT_EQ(Mode().GetCellCount(), 3u);
    Fe::Cell const& cell = *Mode().GetCell(2);
    EXPECT_EQ(fe_test::Utf8(cell.mName), "Main");
    // The new cell goes at the end, so with two cells already present its index is 2.
    EXPECT_EQ(cell.mIndex, 2u);
    std::vector<std::pair<std::uint32_t, std::string>> const expected = {{1, "Intensity"},
                                                                         {41, "Strobe"},
                                                                         {14, "Red"},
                                                                         {15, "Green"},
                                                                         {16, "Blue"},
                                                                         {87, "White"},
                                                                         {105, "Amber"},
                                                                         {106, "UV"},
                                                                         {3, "Pan"},
                                                                         {4, "Tilt"},
                                                                         {2, "Color Wheel"},
                                                                         {8, "Gobo"},
                                                                         {7, "Prism"},
                                                                         {82, "Attribute 1"},
                                                                         {83, "Attribute 2"},
                                                                         {84, "Attribute 3"}};
    // Attribute types are compared by their numeric codes in this exact order. Every default is
    // left unassigned: no channels, no coarse or fine channel, range 0 to 255 and no wheel
    // reference.
    ASSERT_EQ(cell.mAttributes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Fe::Attribute const& attribute = cell.mAttributes[i];
        SCOPED_TRACE(expected[i].second);
        EXPECT_EQ(std::uint32_t(attribute.mType), expected[i].first);
        EXPECT_EQ(fe_test::Utf8(attribute.mDescription), expected[i].second);
        EXPECT_EQ(attribute.mNumChannels, 0);
        EXPECT_EQ(attribute.mCoarse, Fe::kNoChannel);
        EXPECT_EQ(attribute.mFine, Fe::kNoChannel);
        EXPECT_EQ(attribute.mRangeStart, 0);
        EXPECT_EQ(attribute.mRangeEnd, 255);
        EXPECT_TRUE(attribute.mValues.mRanges.empty());
        EXPECT_EQ(attribute.mValues.mHighValue, 255);
        EXPECT_EQ(attribute.mWheelRef.Len(), 0u);
    }
    EXPECT_EQ(mNodeText->count(), 1);
    EXPECT_EQ(mDataChanged->count(), 1);
    ASSERT_EQ(mChildViews->count(), 1);
    EXPECT_EQ(mChildViews->at(0).at(0).value<ChildViewType>(), kChildViewCell);
    EXPECT_EQ(mChildViews->at(0).at(1).toInt(), 2);
    // The report is expected to flag the unassigned defaults. The substring matches with or
    // without a capital U.
    EXPECT_NE(fe_test::Report(*mFixture).find("ndefined"), std::string::npos);
}

TEST_F(ModeWidgetTest, RemoveCellTakesTheSelectedRowOnly)
{
    Mode().AddCell(fe_test::CellOf({fe_test::Channels(1, 1, 0)}, "A"));
    Mode().AddCell(fe_test::CellOf({fe_test::Channels(1, 1, 1)}, "B"));
    auto panel = Open();
    // With no row selected, deleting does nothing and reports nothing.
    panel->DeleteItem();
    EXPECT_EQ(Mode().GetCellCount(), 2u);
    EXPECT_EQ(mDataChanged->count(), 0);
    auto* list = Child<QListView>(*panel, "cellList");
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    Child<QPushButton>(*panel, "removeCellButton")->click();
    ASSERT_EQ(Mode().GetCellCount(), 1u);
    EXPECT_EQ(fe_test::Utf8(Mode().GetCell(0)->mName), "B");
    EXPECT_EQ(mDataChanged->count(), 1);
}

TEST_F(ModeWidgetTest, PasteTakesCellsAndRefreshesTheCount)
{
    auto panel = Open();
    Fe::Attribute attribute(lxe::AttributeType(1));
    // Only cells are accepted, and an attribute returns false.
    EXPECT_FALSE(panel->PasteItem(&attribute));
    EXPECT_TRUE(panel->PasteItem(fe_test::CellOf({fe_test::Channels(1, 1, 5)})));
    EXPECT_EQ(Mode().GetCellCount(), 1u);
    // Channel 5 of the pasted cell makes the automatic box show 6, while the stored count stays 0.
    // The paste emits neither DataChanged nor node text.
    EXPECT_EQ(Child<QSpinBox>(*panel, "numChannels")->value(), 6);
    EXPECT_EQ(Mode().mNumChannels, 0u);
    EXPECT_EQ(mDataChanged->count() + mNodeText->count(), 0);
}

TEST_F(ModeWidgetTest, DoneOpensTheFixtureAndADoubleClickTheCell)
{
    Mode().AddCell(fe_test::CellOf({fe_test::Channels(1, 1, 0)}));
    auto panel = Open();
    panel->show();
    Child<QPushButton>(*panel, "toParentButton")->click();
    ASSERT_EQ(mParents->count(), 1);
    // The done button asks for level 0, the direct parent.
    EXPECT_EQ(mParents->at(0).at(0).toInt(), 0);
    auto* list = Child<QListView>(*panel, "cellList");
    panel_test::DoubleClick(*list, list->model()->index(0, 0));
    ASSERT_EQ(mChildViews->count(), 1);
    EXPECT_EQ(mChildViews->at(0).at(0).value<ChildViewType>(), kChildViewCell);
}

// A count declared in a file may exceed what the box offers.
TEST_F(ModeWidgetTest, TabbingThroughTheBoxKeepsADeclaredCountAboveItsMaximum)
{
    // 600 is above the box's maximum of 512, so the box cannot show it.
    Mode().mNumChannels = 600;
    auto panel = Open();
    panel->show();
    // The window has to be exposed and active before Tab moves keyboard focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->activateWindow();
    auto* name = Child<QLineEdit>(*panel, "modeName");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Tab);
    ASSERT_TRUE(Child<QSpinBox>(*panel, "numChannels")->hasFocus());
    // The Tab goes to whichever widget holds focus inside the box. Leaving the box must keep 600
    // rather than store the clamped 512, and must not report a change.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(Mode().mNumChannels, 600u);
    EXPECT_EQ(mNodeText->count(), 0);
    // A count typed later is still stored.
    TypeCount(*panel, "24");
    EXPECT_EQ(Mode().mNumChannels, 24u);
}

} // namespace
