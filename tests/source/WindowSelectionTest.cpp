// The node the user sees is the node the keys and the panels act on: the
// highlighted tree row, the tree's current row and the shown panel move
// together, a panel outlives its own dialogs, and opening a file while a
// temporary fixture is shown is judged by the node it gave.

#include "WindowDriver.h"

#include "KSFixtureLib/QtText.h"
#include "Support/ModalDriver.h"
#include "source/ColourWheelModel.h"
#include "source/FeFixture.h"
#include "source/ManufacturerNameOptions.h"
#include "source/OutputWindow.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QTextEdit>
#include <QThread>

namespace {

using window_test::Describe;

// Spot, Acme with two modes: Basic (one cell on channels 0-3) and Wide (one cell on 0-7).
COMPtr<lxe::FixtureClass> TwoModeClass(char const* name = "Spot")
{
    std::unique_ptr<Fe::Fixture> fixture = ws_test::SampleFixture(name);
    auto* wide = new Fe::Mode(CAF::String("Wide"));
    wide->AddCell(fe_test::CellOf({fe_test::Channels(1, 1, 0), fe_test::Channels(1, 1, 7)}));
    fixture->mModes.Add(wide);
    return ws_test::ClassOf(*fixture);
}

class WindowSelectionTest : public window_test::WindowTest {
protected:
    void ExpectOneNode() { EXPECT_EQ(Disagreement(), ""); }
};

TEST_F(WindowSelectionTest, DeleteAfterAModeWasOpenedFromTheFixturePanelDeletesThatMode)
{
    Open();
    FixtureNode* spot = AddFixture(TwoModeClass().Get());
    ClickTree(spot);
    ASSERT_NE(Shown<FixtureWidget>(), nullptr);
    DoubleClickRow("modeList", 1);
    ASSERT_NE(Shown<ModeWidget>(), nullptr);
    ExpectOneNode();
    ClickTreeEmptyArea();
    ExpectOneNode();
    TreeKey(Qt::Key_Delete);
    ASSERT_EQ(Fixtures().size(), 1u) << "the fixture itself was deleted";
    Fe::Fixture& fixture = spot->GetEditFixture();
    ASSERT_EQ(fixture.GetModeCount(), 1u);
    EXPECT_EQ(fe_test::Utf8(fixture.GetMode(0)->mName), "Basic");
    EXPECT_EQ(spot->rowCount(), 2) << "Basic and Wheels";
    ExpectOneNode();
}

TEST_F(WindowSelectionTest, DeleteRightAfterNewFixtureDeletesTheNewFixture)
{
    Open();
    FixtureNode* spot = AddFixture(TwoModeClass().Get());
    ClickTree(spot);
    QTest::keyClick(&Tree(), Qt::Key_N, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(Fixtures().size(), 2u) << "Ctrl+N made no fixture";
    ExpectOneNode();
    window_test::Confirmer yes;
    TreeKey(Qt::Key_Delete);
    ASSERT_EQ(Fixtures().size(), 1u);
    EXPECT_EQ(Fixtures().front(), spot);
    ExpectOneNode();
}

TEST_F(WindowSelectionTest, ACopiedCellPastesIntoTheModeOpenedFromTheFixturePanel)
{
    Open();
    FixtureNode* spot = AddFixture(TwoModeClass().Get());
    Tree().expandAll();
    QStandardItem* basic = spot->child(0);
    QStandardItem* wide = spot->child(1);
    ClickTree(basic->child(0));
    TreeKey(Qt::Key_C, Qt::ControlModifier);
    ClickTree(basic);
    ClickButton("toParentButton");
    ASSERT_NE(Shown<FixtureWidget>(), nullptr);
    DoubleClickRow("modeList", 1);
    ASSERT_NE(Shown<ModeWidget>(), nullptr);
    ExpectOneNode();
    TreeKey(Qt::Key_V, Qt::ControlModifier);

    Fe::Fixture& fixture = spot->GetEditFixture();
    EXPECT_EQ(fixture.GetMode(0)->GetCellCount(), 1u);
    ASSERT_EQ(fixture.GetMode(1)->GetCellCount(), 2u);
    // Basic's cell (0-3) follows Wide's last channel, 7.
    Fe::Cell const& pasted = *fixture.GetMode(1)->GetCell(1);
    EXPECT_EQ(pasted.mAttributes.GetMinChannel(), 8);
    EXPECT_EQ(pasted.mAttributes.GetMaxChannel(), 11);
    EXPECT_EQ(wide->rowCount(), 2) << "the tree misses the pasted cell";
    EXPECT_EQ(basic->rowCount(), 1);
    ExpectOneNode();
}

// Every move a panel asks for, and the tree's own clicks, keep the three together.
TEST_F(WindowSelectionTest, PanelRequestsMoveTheCurrentRowWithTheHighlight)
{
    Open();
    FixtureNode* spot = AddFixture(TwoModeClass().Get());
    ClickTree(spot);
    DoubleClickRow("wheelList", 0);
    ASSERT_NE(Shown<WheelWidget>(), nullptr);
    ExpectOneNode();
    ClickButton("doneButton");
    ASSERT_NE(Shown<FixtureWidget>(), nullptr);
    ExpectOneNode();
    DoubleClickRow("modeList", 0);
    DoubleClickRow("cellList", 0);
    ASSERT_NE(Shown<CellWidget>(), nullptr);
    ExpectOneNode();
    ClickButton("pushButton_2"); // up to the mode
    ASSERT_NE(Shown<ModeWidget>(), nullptr);
    ExpectOneNode();
    QTest::keyClick(mWindow.get(), Qt::Key_Plus, Qt::ControlModifier); // a new cell opens
    Settle();
    ASSERT_NE(Shown<CellWidget>(), nullptr);
    ExpectOneNode();
    ClickTreeEmptyArea(); // the keys go to the tree
    TreeKey(Qt::Key_Delete);
    EXPECT_EQ(spot->GetEditFixture().GetMode(0)->GetCellCount(), 1u);
    ExpectOneNode();
}

// The integrity scan selects what it adds while the colour chooser may be open.
TEST_F(WindowSelectionTest, ASelectionWhileTheColourChooserIsOpenWaitsForIt)
{
    Open();
    FixtureNode* spot = AddFixture(TwoModeClass().Get());
    Tree().expandAll();
    QStandardItem* wheel = spot->GetWheelsNode()->child(0);
    ClickTree(wheel);
    ASSERT_NE(Shown<WheelWidget>(), nullptr);
    const COMPtr<lxe::FixtureClass> other = TwoModeClass("Other");
    QPointer<FixtureEditorWidget> wheelPanel = mWindow->GetEditorPanel();
    const bool shown = ks::test::DriveModal(
        [&] { DoubleClickRow("tableView", 0, ColourWheelModel::kSwatch); },
        [&](QDialog& dialog) {
            Model().AddWsEntryAndSelect(other.Get(), Tree().selectionModel(), false);
            QTest::qWait(20);
            ASSERT_FALSE(wheelPanel.isNull()) << "the panel went while its dialog ran";
            static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(255, 0, 0));
            dialog.accept();
        });
    ASSERT_TRUE(shown);
    Settle();
    Settle();
    // The chosen colour went to the wheel the chooser was opened for.
    Fe::AttributeValuesList const* colour = spot->GetEditFixture().GetAttributeValueListAt(0);
    EXPECT_EQ(colour->mRanges[0].GetColour().Value() & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(mWindow->GetSelectedTreeItem(), Fixtures().back());
    ExpectOneNode();
}

// A temporary fixture's manufacturer dialog while the scan adds a fixture,
// which replaces the temporary one: the dialog is cancelled, nothing is written.
TEST_F(WindowSelectionTest, AFixtureReplacedWhileItsManufacturerDialogIsOpenCancelsTheDialog)
{
    GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", true);
    Open(QStringLiteral("admin@tolmiragroup.com"));
    const COMPtr<lxe::FixtureClass> viewed = TwoModeClass("Viewed");
    mWindow->OnClickedFixtureLibraryFixture(viewed.Get());
    Settle();
    ASSERT_NE(Shown<FixtureWidget>(), nullptr);
    ASSERT_TRUE(Fixtures().back()->IsTemporary());
    const COMPtr<lxe::FixtureClass> scanned = TwoModeClass("Scanned");
    const bool shown = ks::test::DriveModal([&] { ClickButton("mNewManufacturer"); },
                                            [&](QDialog& dialog) {
                                                Model().AddWsEntryAndSelect(
                                                    scanned.Get(), Tree().selectionModel(), false);
                                                QTest::qWait(20);
                                                EXPECT_FALSE(dialog.isVisible());
                                            });
    ASSERT_TRUE(shown);
    Settle();
    Settle();
    ASSERT_EQ(Fixtures().size(), 1u);
    EXPECT_EQ(lxe::ToQString(Fixtures().front()->GetEditFixture().mName), "Scanned");
    ExpectOneNode();
}

// Viewing one library fixture after another replaces the first, whose panel
// goes later: its lists must not read the fixture that went at once.
TEST_F(WindowSelectionTest, ViewingAnotherLibraryFixtureLeavesNothingReadingTheFirst)
{
    Open();
    const COMPtr<lxe::FixtureClass> first = TwoModeClass("First");
    const COMPtr<lxe::FixtureClass> second = TwoModeClass("Second");
    mWindow->OnClickedFixtureLibraryFixture(first.Get());
    Settle();
    for (char const* list : {"modeList", "wheelList"}) {
        auto* view = panel_test::Child<QAbstractItemView>(*mWindow->GetEditorPanel(), list);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(0, 0)).center());
    }
    // A click starts a view's delayed scroll to the clicked row; it is due
    // when the events after the replacement run.
    QThread::msleep(static_cast<unsigned long>(QApplication::doubleClickInterval() + 150));
    mWindow->OnClickedFixtureLibraryFixture(second.Get());
    Settle();
    ASSERT_EQ(Fixtures().size(), 1u);
    EXPECT_EQ(lxe::ToQString(Fixtures().front()->GetEditFixture().mName), "Second");
    ExpectOneNode();
}

TEST_F(WindowSelectionTest, OpeningAGoodFileWhileATemporaryFixtureIsShownAddsItSilently)
{
    Open();
    const QString path = DataPath(QStringLiteral("good.ksfix"));
    ASSERT_TRUE(TwoModeClass("Opened")->WriteKSFIX(lxe::FromQString(path)));
    const COMPtr<lxe::FixtureClass> viewed = TwoModeClass("Viewed");
    mWindow->OnClickedFixtureLibraryFixture(viewed.Get());
    ASSERT_EQ(Fixtures().size(), 1u);
    shell_test::ModalScript script;
    script.Then([&](QWidget& widget) {
        auto& dialog = static_cast<QFileDialog&>(widget);
        dialog.selectFile(path);
        static_cast<QDialog&>(dialog).accept();
    });
    panel_test::Child<QAction>(*mWindow, "mActionOpen")->trigger();
    EXPECT_TRUE(script.Done());
    ASSERT_EQ(Fixtures().size(), 1u);
    EXPECT_EQ(lxe::ToQString(Fixtures().front()->GetEditFixture().mName), "Opened");
    const QString log = mWindow->GetOutputWindow()->findChild<QTextEdit*>()->toPlainText();
    EXPECT_FALSE(log.contains("Unable to read fixture file")) << log.toStdString();
    ExpectOneNode();
}

} // namespace
