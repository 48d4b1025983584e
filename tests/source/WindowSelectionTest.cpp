// The node the user sees is the node the keys and the panels act on: the
// highlighted tree row, the tree's current row and the shown panel move
// together, a panel outlives its own dialogs, and opening a file while a
// temporary fixture is shown is judged by the node it gave. A fixture is in
// the workspace once, whichever way it comes, and what the editor shows of a
// fixture (its texts, its colour, its check) is what a save and a restart give.

#include "WindowDriver.h"

#include "KSFixtureLib/QtText.h"
#include "Support/ModalDriver.h"
#include "source/ColourWheelModel.h"
#include "source/FeFixture.h"
#include "source/FixtureListView.h"
#include "source/ManufacturerNameOptions.h"
#include "source/OutputWindow.h"
#include "source/fixturelibrarydialog.h"

#include <QColorDialog>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QSpinBox>
#include <QUrl>
#include <QDir>
#include <QFileDialog>
#include <QTextEdit>
#include <QThread>

#include <sstream>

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

namespace {

// The main window signs in, which starts the sync threads.
class WindowSelectionThreadTest : public window_test::WindowTest {
protected:
    void ExpectOneNode() { EXPECT_EQ(Disagreement(), ""); }

    // A drop on the tree's empty area, as the library's drag or a file manager makes it.
    void Drop(QMimeData& data)
    {
        QWidget* viewport = Tree().viewport();
        const QPoint point(viewport->width() / 2, viewport->height() - 3);
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        Settle();
    }

    void DropFixture(lxe::FixtureClass const& fixtureClass)
    {
        QMimeData data;
        data.setData(QStringLiteral("kestravo/fixture"), FixtureListView::DragPayload(fixtureClass));
        Drop(data);
    }

    int CountOf(sys::ClassId const& guid) const
    {
        int count = 0;
        for (FixtureNode* node : Fixtures())
            count += node->GetEditFixture().mGuid == guid ? 1 : 0;
        return count;
    }
};

// Tab into the tree of a workspace read at start: the keys act on nothing
// until a row is chosen, and then on that row.
TEST_F(WindowSelectionThreadTest, KeysAfterTheTreeTookTheFocusWithoutAClickActOnNothing)
{
    Open();
    AddFixture(TwoModeClass().Get());
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    Close();
    Open();
    ASSERT_EQ(Fixtures().size(), 1u);
    Tree().clearFocus();
    Tree().setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(Tree().hasFocus());
    ExpectOneNode();

    {
        shell_test::ModalScript noDialog; // a confirmation would fail the test
        TreeKey(Qt::Key_Delete);
        TreeKey(Qt::Key_C, Qt::ControlModifier);
    }
    EXPECT_EQ(Fixtures().size(), 1u);
    EXPECT_FALSE(ContextMenu(nullptr, QStringLiteral("Paste Fixture"))) << "an unseen fixture was copied";
    EXPECT_EQ(Fixtures().size(), 1u);

    Tree().setFocus(Qt::TabFocusReason);
    TreeKey(Qt::Key_Down);
    EXPECT_EQ(mWindow->GetSelectedTreeItem(), Fixtures().front());
    ExpectOneNode();
}

// A library click on a fixture of the workspace, then one typed character:
// the workspace's fixture is selected and edited, no second one appears.
TEST_F(WindowSelectionThreadTest, ALibraryClickOnAWorkspaceFixtureSelectsItInsteadOfAddingIt)
{
    Open();
    FixtureNode* spot = AddFixture(TwoModeClass().Get());
    const sys::ClassId guid = spot->GetEditFixture().mGuid;
    ClickTree(spot);
    FixtureNode* wash = AddFixture(TwoModeClass("Wash").Get());
    ClickTree(wash);
    // Saved, the workspace's fixtures are listed in the library.
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));

    ClickLibraryRow(QStringLiteral("Acme"), QStringLiteral("Spot (Mode 1) (Chn = 4)"));
    ASSERT_EQ(Fixtures().size(), 2u) << "a preview of a workspace fixture was added";
    EXPECT_EQ(mWindow->GetSelectedTreeItem(), spot);
    EXPECT_TRUE(shell_test::LogText(*mWindow).contains("Already in the workspace, selected: Spot, Acme"))
        << shell_test::LogText(*mWindow).toStdString();
    ExpectOneNode();
    auto* name = panel_test::Child<QLineEdit>(*mWindow->GetEditorPanel(), "mModelTextBox");
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, "x");

    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    EXPECT_EQ(CountOf(guid), 1);
    EXPECT_EQ(fe_test::Utf8(spot->GetEditFixture().mName), "Spotx");
    Close();
    Open();
    EXPECT_EQ(CountOf(guid), 1) << "after a restart";
}

// Drops select what they add, and select instead of adding what the workspace holds.
TEST_F(WindowSelectionThreadTest, ADropSelectsTheFixtureItAddedOrFoundInTheWorkspace)
{
    Open();
    FixtureNode* spot = AddFixture(TwoModeClass().Get());
    const COMPtr<lxe::FixtureClass> wash = TwoModeClass("Wash");
    ClickTree(spot);

    DropFixture(*wash);
    ASSERT_EQ(Fixtures().size(), 2u);
    FixtureNode* dropped = Fixtures().back();
    EXPECT_EQ(dropped->GetEditFixture().mGuid, wash->mClassId);
    EXPECT_FALSE(dropped->IsTemporary());
    EXPECT_EQ(mWindow->GetSelectedTreeItem(), dropped) << "the dropped fixture is not selected";
    ExpectOneNode();

    ClickTree(spot);
    DropFixture(*wash);
    EXPECT_EQ(Fixtures().size(), 2u) << "the same fixture was added twice";
    EXPECT_EQ(mWindow->GetSelectedTreeItem(), dropped);
    EXPECT_TRUE(shell_test::LogText(*mWindow).contains("Already in the workspace, selected: Wash, Acme"));
    ExpectOneNode();

    // A file of a fixture the workspace holds: selected, as the message says.
    const QString path = DataPath(QStringLiteral("spot.ksfix"));
    ASSERT_TRUE(spot->GetFixtureClass() != nullptr);
    ASSERT_TRUE(dynamic_cast<lxe::FixtureClass*>(spot->GetFixtureClass())->WriteKSFIX(lxe::FromQString(path)));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(path)});
    Drop(file);
    EXPECT_EQ(Fixtures().size(), 2u);
    EXPECT_EQ(mWindow->GetSelectedTreeItem(), spot);
    EXPECT_TRUE(shell_test::LogText(*mWindow).contains("Already in the workspace, selected: " + path));
    ExpectOneNode();

    // The fixture shown as a library preview is not in the workspace yet: a drop adds it for good.
    const COMPtr<lxe::FixtureClass> beam = TwoModeClass("Beam");
    mWindow->OnClickedFixtureLibraryFixture(beam.Get());
    ASSERT_TRUE(Fixtures().back()->IsTemporary());
    DropFixture(*beam);
    ASSERT_EQ(Fixtures().size(), 3u);
    EXPECT_FALSE(Fixtures().back()->IsTemporary());
    EXPECT_EQ(CountOf(beam->mClassId), 1);
    EXPECT_EQ(mWindow->GetSelectedTreeItem(), Fixtures().back());
    ExpectOneNode();
}

class WindowEditsThreadTest : public WindowSelectionThreadTest {
protected:
    static QColor Background(FixtureNode const* node)
    {
        return node->data(Qt::BackgroundRole).value<QBrush>().color();
    }
    static std::string Report(FixtureNode* node)
    {
        std::ostringstream report;
        node->GetEditFixture().IntegrityCheck(report);
        return report.str();
    }
};

// Spot's Color Wheel attribute uses the wheel Colour, whose ranges it opened with.
TEST_F(WindowEditsThreadTest, DeletingAWheelInUseFailsTheCheckAtOnceAsAfterARestart)
{
    Open();
    FixtureNode* spot = AddFixture(ws_test::CheckedClass().Get());
    Tree().expandAll();
    ASSERT_TRUE(spot->CheckIntegritySetBackground());
    ASSERT_NE(spot->GetWheelsNode(), nullptr);
    ClickTree(spot->GetWheelsNode()->child(0));
    TreeKey(Qt::Key_Delete);

    EXPECT_EQ(spot->GetEditFixture().GetAttributeValueListCount(), 0);
    EXPECT_EQ(spot->rowCount(), 1) << "an empty Wheels group stayed";
    EXPECT_EQ(spot->GetWheelsNode(), nullptr);
    const std::string report = Report(spot);
    EXPECT_NE(report.find("Cell has undefined wheels"), std::string::npos) << report;
    EXPECT_EQ(Background(spot), QColor(255, 180, 180, 128)) << "the fixture is not shown failing";

    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    Close();
    Open();
    ASSERT_EQ(Fixtures().size(), 1u);
    EXPECT_EQ(Report(Fixtures().front()), report);
    EXPECT_EQ(Background(Fixtures().front()), QColor(255, 180, 180, 128));
}

// The scan selects a fixture it opens while a channel count is being typed:
// the count is kept, and the mode's text and the fixture's colour show it.
TEST_F(WindowEditsThreadTest, ACountTypedWhenAnotherFixtureIsSelectedShowsInTheTree)
{
    Open();
    FixtureNode* spot = AddFixture(ws_test::CheckedClass().Get());
    Tree().expandAll();
    QStandardItem* basic = spot->child(0);
    ClickTree(basic);
    ASSERT_NE(Background(spot), QColor(255, 180, 180, 128));
    auto* count = panel_test::Child<QSpinBox>(*mWindow->GetEditorPanel(), "numChannels");
    ASSERT_NE(count, nullptr);
    QTest::mouseClick(count, Qt::LeftButton);
    ASSERT_TRUE(count->hasFocus());
    count->selectAll();
    QTest::keyClicks(count, "2");

    const COMPtr<lxe::FixtureClass> scanned = TwoModeClass("Scanned");
    Model().AddWsEntryAndSelect(scanned.Get(), Tree().selectionModel(), false);
    Settle();
    EXPECT_EQ(spot->GetEditFixture().GetMode(0)->mNumChannels, 2u);
    EXPECT_EQ(basic->text(), "Mode: Basic - DMX:2");
    // Basic uses channels 0 to 3: two channels fail the check.
    EXPECT_EQ(Background(spot), QColor(255, 180, 180, 128));
    ExpectOneNode();
}

TEST_F(WindowEditsThreadTest, ACountTypedBeyondTheTopOfTheBoxBecomesTheTop)
{
    Open();
    FixtureNode* spot = AddFixture(TwoModeClass().Get());
    Tree().expandAll();
    QStandardItem* basic = spot->child(0);
    ClickTree(basic);
    auto* count = panel_test::Child<QSpinBox>(*mWindow->GetEditorPanel(), "numChannels");
    ASSERT_NE(count, nullptr);
    QTest::mouseClick(count, Qt::LeftButton);
    count->selectAll();
    QTest::keyClicks(count, "513");
    EXPECT_EQ(count->text(), "512");
    QTest::keyClick(count, Qt::Key_Return);
    Settle();
    EXPECT_EQ(spot->GetEditFixture().GetMode(0)->mNumChannels, 512u);
    EXPECT_EQ(basic->text(), "Mode: Basic - DMX:512");

    // Within the range every keystroke counts.
    count->selectAll();
    QTest::keyClicks(count, "24");
    EXPECT_EQ(count->text(), "24");
}

} // namespace
