// The main window as a desktop editor: file names and formats, a confirmed
// fixture delete, one GUID per fixture, keys that act as they go down, nodes
// brought into view, and no failure that goes unsaid.

#include "AppMainWindowTestUtil.h"
#include "WorkspaceTestUtil.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/QtText.h"
#include "Support/FifoWatchdog.h"
#include "Support/FileKinds.h"
#include "source/OutputWindow.h"
#include "source/Views/RegisterEditorPanels.h"
#include "source/WindowPlacement.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceTree.h"
#include "source/fixturelibrarydialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

#include <sys/stat.h>

#include <set>
#include <sstream>

namespace {

using shell_test::Action;
using shell_test::LogText;
using shell_test::ModalScript;
using shell_test::WaitFor;

using ws_test::CheckedClass;

// Lets the posted work of the window (queued reveals, deferred panels) run.
void Settle()
{
    // Waits 50 ms while running the event loop, so queued slots, deferred panels and posted layout
    // requests run before the next check reads the window. A check made without it could see the
    // window as it was before that work ran.
    QTest::qWait(50);
}

// Writes the bytes as the whole file, truncating anything already there, and the file closes when
// the QFile leaves scope. The ASSERT_TRUE returns from this helper only, so a failed open is
// recorded but the calling test goes on.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The editor's panels, as the program registers them at start-up.
struct Panels {
    // Constructing fills the process-wide EditorPanels registry, and the destructor puts back a
    // default-constructed one so later tests start without panels. Tests declare it before their
    // window, so by C++ destruction order the window goes first and never outlives its panels.
    Panels() { RegisterEditorPanels(); }
    ~Panels() { EditorPanels::Get() = EditorPanels(); }
};

// Fixture built on shell_test::ShellTest, which supplies SignedInWindow and DataPath. The static
// helpers below drive the window through its tree, menus, dialogs and drops.
class AppMainWindowDesktopTest : public shell_test::ShellTest {
protected:
    // Unlike a bare SignedInWindow, the window comes back shown at 900 x 700 and exposed. Tests
    // that rely on focus, visual rects, scroll bars or dock visibility need this. A failed expose
    // is only an EXPECT, so the window is still returned.
    std::unique_ptr<AppMainWindow> ShownWindow(const QString& email = QStringLiteral("user@example.com"))
    {
        auto window = SignedInWindow(email);
        window->resize(900, 700);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // Shown with every node below it, as the user expands it.
    static FixtureNode* Add(AppMainWindow& window, const char* name = "Spot")
    {
        WorkspaceTree* tree = window.GetWorkspaceTree();
        // Goes through the tree's own model and its selection model, so the new fixture node is
        // also selected. A caller's later Select or key press then starts from this node.
        FixtureNode* node =
            tree->mModel->AddWsEntryAndSelect(CheckedClass(name).Get(), tree->selectionModel(), false);
        // BuildAll fills in the child rows (modes, cells), so callers can reach node->child(0) and
        // its children at once.
        ws_test::BuildAll(node);
        return node;
    }

    static void Select(WorkspaceTree& tree, QStandardItem* item)
    {
        // Sets both the current index and the selection. ClearAndSelect with Rows leaves exactly
        // this row selected, so no earlier node stays selected beside it.
        tree.setCurrentIndex(item->index());
        tree.selectionModel()->select(item->index(),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    static void FocusTree(AppMainWindow& window)
    {
        // The window is activated before the tree asks for focus, because keyboard focus only
        // lands in the active window. The wait allows up to 2000 ms for the window system, so key
        // events sent afterwards reach the tree's window.
        window.activateWindow();
        window.GetWorkspaceTree()->setFocus();
        EXPECT_TRUE(WaitFor([&] { return window.GetWorkspaceTree()->hasFocus(); }, 2000));
    }

    // Opens the path through File > Open Fixture; the dialog's filters are returned.
    static QStringList Open(AppMainWindow& window, const QString& path)
    {
        QStringList filters;
        // ModalScript steps run on the modal widgets in the order they appear. Here the only step
        // gets the file dialog, records its name filters, selects the path and accepts.
        ModalScript script;
        script.Then([&](QWidget& widget) {
            auto& dialog = static_cast<QFileDialog&>(widget);
            filters = dialog.nameFilters();
            dialog.selectFile(path);
            static_cast<QDialog&>(dialog).accept();
        });
        // trigger() returns only after the modal dialog is closed, so script.Done() afterwards
        // tells whether every step really ran.
        Action(window, "mActionOpen")->trigger();
        EXPECT_TRUE(script.Done());
        return filters;
    }

    static std::vector<std::string> Names(AppMainWindow& window)
    {
        // Names come back in model order, so a comparison with a vector checks both which fixtures
        // exist and the order they were added in.
        std::vector<std::string> names;
        for (FixtureNode* node : window.GetWorkspaceTree()->mModel->GetFixtureNodes())
            names.push_back(node->GetEditFixture().mName.utf8StdString());
        return names;
    }

    // The files dropped on the middle of the tree, as a file manager drops them.
    static void DropFiles(WorkspaceTree& tree, const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        shell_test::DropOn(*tree.viewport(), data, tree.viewport()->rect().center());
    }

    static bool InView(WorkspaceTree& tree, QStandardItem* item)
    {
        // visualRect is empty for a row hidden under a collapsed parent. The rect must also lie
        // wholly inside the viewport, so a row scrolled half out of view counts as not in view.
        const QRect shown = tree.visualRect(item->index());
        return !shown.isEmpty() && tree.viewport()->rect().contains(shown);
    }
};

TEST_F(AppMainWindowDesktopTest, SaveAsAddsTheFilterSuffixToABareName)
{
    struct Case {
        const char* title;
        bool admin;
        const char* typed;
        const char* filter;
        const char* written;
    };
    // Case three shows that the dot in "Spot v1.2" is not taken as a suffix: ".ksfix" is appended,
    // giving "Spot v1.2.ksfix". Case four types "kept.ksfix" under the JSON filter and still gets
    // "kept.ksfix", not "kept.ksfix.json". Both JSON-filter cases run with the administrator
    // setting and the administrator sign-in.
    const Case cases[] = {
        {"binary", false, "plain", "Fixture Files (*.ksfix)", "plain.ksfix"},
        {"JSON", true, "plain", "JSON Files (*.json)", "plain.json"},
        {"a dot in the name is no suffix", false, "Spot v1.2", "Fixture Files (*.ksfix)", "Spot v1.2.ksfix"},
        {"a fixture suffix stays", true, "kept.ksfix", "JSON Files (*.json)", "kept.ksfix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The setting is written on every pass, so a case never inherits the previous case's
        // value.
        GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", c.admin);
        const auto window = SignedInWindow(c.admin ? "admin@tolmiragroup.com" : "user@example.com");
        Add(*window);
        // The folder depends only on the admin flag, so the two non-admin cases share one folder.
        // It is emptied first, so the single-entry check below sees only this case's file.
        const QString folder = DataPath(QStringLiteral("save-%1").arg(c.admin));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        ModalScript script;
        script.Then([&](QWidget& widget) {
            auto& dialog = static_cast<QFileDialog&>(widget);
            dialog.selectNameFilter(QString::fromLatin1(c.filter));
            dialog.selectFile(folder + QLatin1Char('/') + QString::fromLatin1(c.typed));
            static_cast<QDialog&>(dialog).accept();
        });
        Action(*window, "mActionSaveAs")->trigger();
        EXPECT_TRUE(script.Done());
        // Exactly one entry: the typed name did not also produce a file without the suffix.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QString::fromLatin1(c.written)});
    }
}

TEST_F(AppMainWindowDesktopTest, SaveAsAsksBeforeReplacingTheSuffixedFile)
{
    const auto window = SignedInWindow();
    Add(*window);
    const QString folder = DataPath(QStringLiteral("replace"));
    QDir().mkpath(folder);
    // This stands in for an earlier save. The dialog is given "plain", which does not exist, so
    // any question that follows is about the suffixed "plain.ksfix".
    WriteBytes(folder + "/plain.ksfix", "keep me");
    // No comes first, so the file still holds "keep me" going into the Yes round. In the opposite
    // order the No check would read the fixture saved by Yes.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        ModalScript script;
        script.Then([&](QWidget& widget) {
            auto& dialog = static_cast<QFileDialog&>(widget);
            dialog.selectFile(folder + "/plain");
            static_cast<QDialog&>(dialog).accept();
        });
        // The second step answers the replace question that appears after the file dialog closes.
        script.Then([&](QWidget& box) { static_cast<QMessageBox&>(box).button(answer)->click(); });
        Action(*window, "mActionSaveAs")->trigger();
        EXPECT_TRUE(script.Done());
        QFile file(folder + "/plain.ksfix");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // After No the old bytes must survive; after Yes they must be gone, replaced by the saved
        // fixture.
        EXPECT_EQ(file.readAll() == "keep me", answer == QMessageBox::No);
    }
}

TEST_F(AppMainWindowDesktopTest, OpenListsEveryFileAndReadsABareNameByItsContent)
{
    const auto window = SignedInWindow();
    const QString folder = DataPath(QStringLiteral("bare"));
    QDir().mkpath(folder);
    // Both fixtures are written without any suffix, so only the content can tell the binary file
    // from the JSON one.
    ASSERT_TRUE(CheckedClass("Binary")->WriteKSFIX(lxe::FromQString(folder + "/binary")));
    ASSERT_TRUE(CheckedClass("Text")->WriteJSON(lxe::FromQString(folder + "/text")));
    WriteBytes(folder + "/empty", QByteArray());

    const QStringList filters = Open(*window, folder + "/binary");
    // An "All Files (*)" filter must be offered, because the suffix filters alone would hide these
    // bare names.
    EXPECT_TRUE(filters.contains(QStringLiteral("All Files (*)"))) << filters.join(';').toStdString();
    Open(*window, folder + "/text");
    Open(*window, folder + "/empty");
    // The empty file adds nothing, while the two readable files are added in the order they were
    // opened.
    EXPECT_EQ(Names(*window), (std::vector<std::string>{"Binary", "Text"}));
    EXPECT_TRUE(LogText(*window).contains("Unable to read fixture file: " + folder + "/empty"));
}

// The content, not the name, picks the reader: an administrator's JSON export
// under a ".ksfix" name opens again, and so does the reverse.
TEST_F(AppMainWindowDesktopTest, AFileOpensByItsContentWhateverItsSuffixSaysWithSyncThreads)
{
    // Turns on the administrator setting; in the first test this went with the JSON filter being
    // selected.
    GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", true);
    const QString folder = DataPath(QStringLiteral("swapped"));
    QDir().mkpath(folder);
    {
        const auto exporting = SignedInWindow(QStringLiteral("admin@tolmiragroup.com"));
        Add(*exporting, "Exported");
        ModalScript script;
        script.Then([&](QWidget& widget) {
            auto& dialog = static_cast<QFileDialog&>(widget);
            dialog.selectNameFilter(QStringLiteral("JSON Files (*.json)"));
            // A JSON export under a ".ksfix" name: as the first test shows, a fixture suffix typed
            // by the user stays, so the content and the name disagree.
            dialog.selectFile(folder + "/exported.ksfix");
            static_cast<QDialog&>(dialog).accept();
        });
        Action(*exporting, "mActionSaveAs")->trigger();
        ASSERT_TRUE(script.Done());
    }
    // The reverse case: KSFIX bytes under a ".json" name.
    ASSERT_TRUE(CheckedClass("Binary")->WriteKSFIX(lxe::FromQString(folder + "/binary.json")));
    std::ostringstream json;
    CheckedClass("Blanks")->WriteToJson(json);
    // A space, CR, LF and tab come before the JSON, so the content check has to look past leading
    // whitespace.
    WriteBytes(folder + "/blanks.ksfix", " \r\n\t" + QByteArray::fromStdString(json.str()));

    // A fresh window, made after the exporting one was destroyed at the end of its block, so only
    // the three files opened below are in its workspace.
    const auto window = SignedInWindow(QStringLiteral("admin@tolmiragroup.com"));
    for (const char* name : {"exported.ksfix", "binary.json", "blanks.ksfix"})
        Open(*window, folder + QLatin1Char('/') + QString::fromLatin1(name));
    EXPECT_EQ(Names(*window), (std::vector<std::string>{"Exported", "Binary", "Blanks"}));
    EXPECT_FALSE(LogText(*window).contains("Unable to read fixture file")) << LogText(*window).toStdString();
}

TEST_F(AppMainWindowDesktopTest, OpeningAFileTwiceSelectsTheFixtureAndSaysSo)
{
    const auto window = SignedInWindow();
    const QString path = DataPath(QStringLiteral("twice.ksfix"));
    ASSERT_TRUE(CheckedClass("Twice")->WriteKSFIX(lxe::FromQString(path)));
    Open(*window, path);
    // Keeps the node the lookup returns after the first open.
    FixtureNode* first = window->FindFixtureNode(true);
    ASSERT_NE(first, nullptr);
    Add(*window, "Other");
    // By now "Other" was added and selected. The second open must make no new node, and the lookup
    // must return the first node again.
    Open(*window, path);
    EXPECT_EQ(Names(*window), (std::vector<std::string>{"Twice", "Other"}));
    EXPECT_EQ(window->FindFixtureNode(true), first);
    EXPECT_TRUE(LogText(*window).contains("Already in the workspace, selected: " + path));
}

TEST_F(AppMainWindowDesktopTest, DuplicateAndPasteMakeFixturesWithGuidsOfTheirOwn)
{
    const auto window = ShownWindow();
    WorkspaceTree* tree = window->GetWorkspaceTree();
    FixtureNode* node = Add(*window);
    Select(*tree, node);
    const ws_test::MenuSeen duplicate =
        ws_test::DriveMenu([&] { window->OnRightClickTreeNode(tree->visualRect(node->index()).center()); },
                           QStringLiteral("Duplicate Fixture"));
    EXPECT_TRUE(duplicate.shown);
    FocusTree(*window);
    Select(*tree, node);
    // Only a release event is sent. The paste below relies on this having copied the selected
    // node.
    QTest::keyRelease(window.get(), Qt::Key_C, Qt::ControlModifier);
    // A point 5 px in from the bottom-left of the viewport. The assert checks it is on no row, so
    // the right-click opens the menu for empty space that offers Paste Fixture.
    const QPoint empty(5, tree->viewport()->height() - 5);
    ASSERT_FALSE(tree->indexAt(empty).isValid());
    const ws_test::MenuSeen paste =
        ws_test::DriveMenu([&] { window->OnRightClickTreeNode(empty); }, QStringLiteral("Paste Fixture"));
    EXPECT_TRUE(paste.shown);

    // A set drops duplicates. Three equal names with three distinct GUIDs show that duplicate and
    // paste copy the name but make a new GUID each.
    std::set<sys::ClassId> guids;
    for (FixtureNode* fixture : tree->mModel->GetFixtureNodes())
        guids.insert(fixture->GetEditFixture().mGuid);
    EXPECT_EQ(Names(*window), (std::vector<std::string>{"Spot", "Spot", "Spot"}));
    EXPECT_EQ(guids.size(), 3u);
}

TEST_F(AppMainWindowDesktopTest, DeletingAFixtureAsksFirstWhileModesGoAtOnce)
{
    const auto window = ShownWindow();
    WorkspaceTree* tree = window->GetWorkspaceTree();
    FixtureNode* node = Add(*window);
    // The same node pointer is used in the Yes round, which is sound because the No answer kept
    // it.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        FocusTree(*window);
        Select(*tree, node);
        QString question;
        ModalScript script;
        script.Then([&](QWidget& box) {
            question = static_cast<QMessageBox&>(box).text();
            static_cast<QMessageBox&>(box).button(answer)->click();
        });
        // Sends only the release, and a confirmation must appear for a fixture.
        QTest::keyRelease(window.get(), Qt::Key_Delete);
        EXPECT_TRUE(script.Done());
        // The question has to name the fixture, here "Spot".
        EXPECT_TRUE(question.contains(QStringLiteral("Spot"))) << question.toStdString();
        // One fixture after No and none after Yes, checked as model counts.
        EXPECT_EQ(tree->mModel->GetFixtureNodes().size(), answer == QMessageBox::No ? 1u : 0u);
    }

    node = Add(*window, "Modes");
    FocusTree(*window);
    // child(0) is the fixture's first mode row, so Delete now targets a mode, not the fixture.
    Select(*tree, node->child(0));
    ModalScript none; // any dialog fails the test
    QTest::keyRelease(window.get(), Qt::Key_Delete);
    // A mode count of zero, reached with no dialog, shows a mode is removed at once.
    EXPECT_EQ(node->GetEditFixture().GetModeCount(), 0u);
}

TEST_F(AppMainWindowDesktopTest, ControlPlusAddsOnThePressAndTheNewNodeComesIntoView)
{
    const Panels panels;
    const auto window = ShownWindow();
    WorkspaceTree* tree = window->GetWorkspaceTree();
    FixtureNode* node = Add(*window);
    QStandardItem* mode = node->child(0);
    // Collapses everything, so the mode's cells start hidden and the test can check that the new
    // cell is revealed.
    tree->collapseAll();
    Select(*tree, mode);
    Settle();
    // The cell count before the key. Worked example: with n cells, the new cell is row n, and the
    // mode ends with n + 1 rows.
    const unsigned int cells = node->GetEditFixture().GetMode(0)->GetCellCount();
    // Shift, needed for the plus, comes up before the plus does.
    QTest::keyPress(window.get(), Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    // The release reports Key_Equal with Control only. The cell is added on the press; a handler
    // waiting for a Plus release would not see one.
    QTest::keyRelease(window.get(), Qt::Key_Equal, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(node->GetEditFixture().GetMode(0)->GetCellCount(), cells + 1);
    ASSERT_EQ(mode->rowCount(), int(cells) + 1);
    EXPECT_TRUE(tree->selectionModel()->isSelected(mode->child(int(cells))->index()));
    // The collapsed mode has to be expanded, or the selected new row could not be in view.
    EXPECT_TRUE(tree->isExpanded(mode->index()));
    EXPECT_TRUE(InView(*tree, mode->child(int(cells))));
}

TEST_F(AppMainWindowDesktopTest, AFixtureTakenFromTheLibraryComesIntoView)
{
    const auto window = ShownWindow();
    WorkspaceTree* tree = window->GetWorkspaceTree();
    for (int count = 0; count < 60; ++count)
        tree->mModel->AddWsEntryAndSelect(CheckedClass("Filler").Get(), nullptr, false);
    tree->scrollToTop();
    Settle();
    const COMPtr<lxe::FixtureClass> picked = CheckedClass("Picked");
    window->OnClickedFixtureLibraryFixture(picked.Get());
    Settle();
    // The new fixture is taken as the last node in the model, added after the sixty fillers.
    FixtureNode* node = tree->mModel->GetFixtureNodes().back();
    EXPECT_EQ(node->GetEditFixture().mName.utf8StdString(), "Picked");
    // The tree has to scroll so the whole row of the picked fixture is inside the viewport.
    EXPECT_TRUE(InView(*tree, node));
}

TEST_F(AppMainWindowDesktopTest, SaveWorkspaceRefreshesTheLibraryPanel)
{
    const auto window = SignedInWindow();
    // Looks the manufacturer list up by object name. The assert stops the test if it is not found,
    // before it could dereference null.
    auto* manufacturers = window->GetFixtureLibraryPanel()->findChild<QListView*>("manufacturerListView");
    ASSERT_NE(manufacturers, nullptr);
    const auto listed = [&] {
        QAbstractItemModel* model = manufacturers->model();
        // An exact DisplayRole search from the first row that stops at one hit; an empty result
        // means "Acme" is not listed.
        return !model->match(model->index(0, 0), Qt::DisplayRole, QStringLiteral("Acme"), 1, Qt::MatchExactly)
                    .isEmpty();
    };
    // "Acme" must be absent before any save and present after the workspace holding the added
    // fixture is saved.
    EXPECT_FALSE(listed());
    Add(*window);
    EXPECT_TRUE(shell_test::SaveWorkspace(*window));
    EXPECT_TRUE(listed());
}

TEST_F(AppMainWindowDesktopTest, TheStatusOutputFollowsTheNewestMessageUnlessScrolledUp)
{
    const auto window = ShownWindow();
    // Opens the Status Output, which makes the text view and its scroll bar.
    Action(*window, "actionDebugOutput")->trigger();
    Settle();
    QScrollBar* bar = window->GetOutputWindow()->findChild<QTextEdit*>()->verticalScrollBar();
    for (int count = 0; count < 100; ++count)
        window->AddString("message " + std::to_string(count), false, false);
    Settle();
    ASSERT_GT(bar->maximum(), 0);
    // While the user has not scrolled, each new line keeps the bar at its maximum.
    EXPECT_EQ(bar->value(), bar->maximum());
    // Stands for a user who scrolled to the top to read. The new line below must leave the bar at
    // 0.
    bar->setValue(0);
    window->AddString("while reading", false, false);
    Settle();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(AppMainWindowDesktopTest, ALongStatusMessageStopsShortOfTheSignInLabel)
{
    const auto window = ShownWindow();
    // At 640 px wide the 330-character message below cannot fit beside the sign-in label.
    window->resize(640, 600);
    Settle();
    QStatusBar* status = window->GetFixtureLibraryPanel()->GetStatusBar();
    auto* label = status->findChild<QLabel*>("signInLabel");
    ASSERT_NE(label, nullptr);
    // 30 characters of text plus 300 x's.
    const std::string message = "A refusal with a long reason: " + std::string(300, 'x');
    window->AddString(message, true, true);
    const QString shown = status->currentMessage();
    EXPECT_NE(shown.toStdString(), message);
    // U+2026 is the horizontal ellipsis, so the text shown is cut and marked as cut.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The cut text's width has to end before the label's left edge, so the two do not overlap.
    EXPECT_LT(status->fontMetrics().horizontalAdvance(shown), label->x());
    // The full message stays readable in the bar's tooltip.
    EXPECT_EQ(status->toolTip().toStdString(), message);
}

// With the Fixture Library dock hidden, its status bar is out of sight: the
// messages, the sign-in label and the connection dot show in the window's own.
TEST_F(AppMainWindowDesktopTest, TheWindowShowsTheStatusWhileTheLibraryDockIsHiddenWithSyncThreads)
{
    const auto window = ShownWindow();
    QStatusBar* own = window->statusBar();
    QStatusBar* panel = window->GetFixtureLibraryPanel()->GetStatusBar();
    auto* label = window->findChild<QLabel*>("signInLabel");
    QWidget* dot = window->GetConnectionIndicator();
    // At the start the library panel's bar carries the label, and the window's own bar is hidden.
    EXPECT_FALSE(own->isVisible());
    EXPECT_EQ(label->parentWidget(), panel);

    // Toggles the library dock off; the assert confirms the dock really is hidden.
    Action(*window, "mViewFixtureLibraryAction")->trigger();
    ASSERT_FALSE(window->findChild<QDockWidget*>("fixtureLibraryDock")->isVisible());
    const QString bad = DataPath(QStringLiteral("unreadable.ksfix"));
    // An unreadable file makes a failure message while the panel's bar is out of sight.
    WriteBytes(bad, "not a fixture");
    Open(*window, bad);
    EXPECT_TRUE(own->isVisible());
    // The message starts with the path followed by ": ", and the reason comes after it.
    EXPECT_TRUE(own->currentMessage().startsWith("Unable to read fixture file: " + bad + ": "))
        << own->currentMessage().toStdString();
    // The label and the dot move into the window's own bar and stay visible there.
    for (QWidget* widget : {static_cast<QWidget*>(label), dot}) {
        EXPECT_EQ(widget->parentWidget(), own);
        EXPECT_TRUE(widget->isVisible());
    }
    // The label still shows the signed-in user's address after the move.
    EXPECT_EQ(label->text(), "user@example.com");

    // Toggling back returns both widgets to the panel's bar and hides the window's bar again.
    Action(*window, "mViewFixtureLibraryAction")->trigger();
    EXPECT_FALSE(own->isVisible());
    for (QWidget* widget : {static_cast<QWidget*>(label), dot}) {
        EXPECT_EQ(widget->parentWidget(), panel);
        EXPECT_TRUE(widget->isVisible());
    }
    window->AddString("back in the panel", true, true);
    EXPECT_EQ(panel->currentMessage(), "back in the panel");
}

// Docked below the panels the log got a few lines: it opens with room for
// an integrity report, and stays shown.
TEST_F(AppMainWindowDesktopTest, TheStatusOutputOpensReadableWithSyncThreads)
{
    const auto window = ShownWindow();
    Action(*window, "actionDebugOutput")->trigger();
    Settle();
    auto* view = window->GetOutputWindow()->findChild<QTextEdit*>();
    // Whole lines that fit, by integer division; for example 510 px at 20 px spacing gives 25
    // lines. The column count uses the average character width the same way.
    const int lines = view->viewport()->height() / view->fontMetrics().lineSpacing();
    const int columns = view->viewport()->width() / view->fontMetrics().averageCharWidth();
    EXPECT_GE(lines, 25) << view->viewport()->height();
    EXPECT_GE(columns, 80) << view->viewport()->width();
    // The dock stays visible and the action stays checked after the event loop has run.
    EXPECT_TRUE(window->findChild<QDockWidget*>("statusOutputDock")->isVisible());
    EXPECT_TRUE(Action(*window, "actionDebugOutput")->isChecked());
}

// Without a program for the file the desktop's launcher fails, and says so
// only by its exit code: the log names the file. The launcher is a script
// first on the path.
TEST_F(AppMainWindowDesktopTest, AFailingDesktopLauncherIsReportedWithTheFileWithSyncThreads)
{
    struct Case {
        const char* title;
        const char* script; // null: no launcher at all
        const char* reported; // null: nothing is reported
    };
    const Case cases[] = {
        {"no viewer for the file", "exit 3", "the desktop's launcher xdg-open failed (exit code 3)"},
        {"a viewer took it", "exit 0", nullptr},
        {"no launcher", nullptr, "no program to open it was found"},
    };
    // The PATH in use is kept, so it can be put back right after the About box closes.
    const QByteArray path = qgetenv("PATH");
    const auto window = SignedInWindow();
    // The link given to the About box's label; its local file is what the launcher must receive.
    const QString link = AppMainWindow::GetResourcesPath() + QStringLiteral("licenses");
    const QString file = QUrl(link, QUrl::TolerantMode).toLocalFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A folder per case, named after the case title, so a launcher from an earlier case is
        // never found.
        const QString bin = DataPath(QStringLiteral("bin-%1").arg(c.title));
        QDir().mkpath(bin);
        const QString called = bin + QStringLiteral("/called");
        if (c.script != nullptr) {
            WriteBytes(bin + "/xdg-open",
                       QByteArray("#!/bin/sh\necho \"$1\" > '") + called.toUtf8() + "'\n" + c.script + "\n");
            // Owner read and execute only, which is enough for the script to run as the test user.
            QFile::setPermissions(bin + "/xdg-open", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        // PATH holds just this folder, so xdg-open is found only if this case wrote it. The "no
        // launcher" case finds nothing.
        qputenv("PATH", bin.toUtf8());
        window->GetOutputWindow()->Clear();
        ModalScript script;
        script.Then([&](QWidget& box) {
            // Emits the link signal on Qt's message-box text label, as a click on the link would.
            emit box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->linkActivated(link);
            static_cast<QMessageBox&>(box).button(QMessageBox::Ok)->click();
        });
        Action(*window, "mActionAbout")->trigger();
        // Restored right after trigger() returns, since the launch ran while the modal box was
        // open.
        qputenv("PATH", path);
        EXPECT_TRUE(script.Done());
        if (c.script != nullptr) {
            // The shell makes the file before echo writes to it: wait for the whole line.
            QByteArray argument;
            // Polls until the line has its newline, so a file that exists but is not yet written
            // does not give a false result.
            EXPECT_TRUE(WaitFor([&] {
                QFile arguments(called);
                argument = arguments.open(QIODevice::ReadOnly) ? arguments.readAll() : QByteArray();
                return argument.endsWith('\n');
            })) << argument.toStdString();
            // The launcher must get the local path, not the link text.
            EXPECT_EQ(argument.trimmed(), file.toUtf8());
        }
        if (c.reported != nullptr) {
            EXPECT_TRUE(WaitFor([&] {
                return LogText(*window).contains("Unable to open " + file + ": "
                                                 + QString::fromUtf8(c.reported));
            })) << LogText(*window).toStdString();
        } else {
            // Absence cannot be waited for, so a fixed 300 ms gives a late message time to show
            // before the check.
            QTest::qWait(300);
            EXPECT_FALSE(LogText(*window).contains("Unable to open")) << LogText(*window).toStdString();
        }
    }
}

// At 800 x 600 the cell panel's table lost its last columns; the first size
// holds the panel whole, within the screen.
TEST_F(AppMainWindowDesktopTest, TheFirstSizeHoldsTheCellPanelWithinTheScreenWithSyncThreads)
{
    // The first size for a 1920 x 1080 screen is 1180 x 780. A 1024 x 700 screen is used whole.
    // With a 30 px top and 4 px bottom frame, 768 - 34 gives 734 px of height.
    EXPECT_EQ(WindowPlacement::FirstSize(QSize(1920, 1080)), QSize(1180, 780));
    EXPECT_EQ(WindowPlacement::FirstSize(QSize(1024, 700)), QSize(1024, 700));
    EXPECT_EQ(WindowPlacement::FirstSize(QSize(1366, 768), QMargins(4, 30, 4, 4)), QSize(1180, 734));
    const Panels panels;
    const auto window = SignedInWindow();
    window->resize(WindowPlacement::FirstSize(QSize(1920, 1080)));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    FixtureNode* fixture = Add(*window);
    QStandardItem* mode = fixture->child(0);
    ASSERT_NE(mode, nullptr);
    Select(*window->GetWorkspaceTree(), mode->child(0));
    Settle();
    auto* table = window->GetEditorPanel()->findChild<QTableView*>();
    ASSERT_NE(table, nullptr) << window->GetEditorPanel()->metaObject()->className();
    // A maximum of 0 means no horizontal scrolling: every column fits.
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << "columns cut at the first size";
    window->resize(800, 600);
    Settle();
    // At 800 x 600 the same check does fail, so the check is able to see a cut table.
    EXPECT_GT(table->horizontalScrollBar()->maximum(), 0) << "the old size no longer cuts the table";
}

// On each common screen the whole frame lies within the free area, with the
// library panel shown and with the Status Output docked below it, and the
// bottom row (the store boxes, the sign-in label, the dot) is in the window.
TEST_F(AppMainWindowDesktopTest, TheWindowWithItsFrameFitsEachScreenWithSyncThreads)
{
    const QMargins frame(5, 30, 5, 5);
    const Panels panels;
    for (const QSize screen : {QSize(1600, 1000), QSize(1366, 768), QSize(1024, 600)}) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        // A 24 px bar at the top is taken away; for example 1366 x 768 leaves y 24 and a height of
        // 744.
        const QRect available(QPoint(0, 24), screen - QSize(0, 24));
        // Not shown: the headless platform would keep the window within its own 800 x 600 screen.
        const auto window = SignedInWindow();
        // Placed without being shown, so the size and position come only from PlaceFirst.
        window->Placement().PlaceFirst(available, frame);
        Add(*window);
        Settle();
        auto fits = [&](const char* state) {
            SCOPED_TRACE(state);
            // Activates the layout and sends the posted layout requests, so the sizes read below
            // are current even though the window is not shown.
            window->layout()->activate();
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // The position of a window is that of its frame.
            const QRect framed(window->pos(), window->size().grownBy(frame));
            EXPECT_TRUE(available.contains(framed)) << framed.y() << "+" << framed.height() << " in "
                                                    << available.y() << "+" << available.height();
            // The minimum height plus the frame must also fit. For 1024 x 600, that is at most 576
            // - 35 = 541 px of window.
            EXPECT_LE(window->minimumSizeHint().height() + frame.top() + frame.bottom(), available.height());
            // isVisibleTo works for a window that is not shown: the label must not be hidden
            // inside it.
            EXPECT_TRUE(window->findChild<QLabel*>("signInLabel")->isVisibleTo(window.get()));
        };
        fits("library shown");
        // The size must match FirstSize for the free area, with the frame taken into account.
        EXPECT_EQ(window->size(), WindowPlacement::FirstSize(available.size(), frame));
        QDockWidget* output = window->findChild<QDockWidget*>("statusOutputDock");
        // Forced docked and shown, so the second check covers the docked layout.
        output->setFloating(false);
        output->show();
        Settle();
        fits("Status Output docked");
    }
}

// The first View > Status Output opens the log as a window of its own: the
// library panel keeps the whole bottom row, with no empty strip beside it.
TEST_F(AppMainWindowDesktopTest, TheFirstStatusOutputLeavesTheLibraryItsRowWithSyncThreads)
{
    const auto window = ShownWindow();
    QDockWidget* library = window->findChild<QDockWidget*>("fixtureLibraryDock");
    QDockWidget* output = window->findChild<QDockWidget*>("statusOutputDock");
    Settle();
    ASSERT_TRUE(library->isVisible());
    // The geometry as text, so a failed comparison prints both places.
    const auto place = [library] {
        const QRect rect = library->geometry();
        return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    };
    const QString row = place();
    Action(*window, "actionDebugOutput")->trigger();
    Settle();
    EXPECT_TRUE(output->isVisible());
    // The first opening floats, so it takes no room from the library below.
    EXPECT_TRUE(output->isFloating());
    EXPECT_EQ(place(), row);
}

// Docked by dragging, the Status Output goes below the library, not into a
// tab over it; while anything covers the library, the window's own status bar
// shows the messages, the sign-in label and the dot.
TEST_F(AppMainWindowDesktopTest, TheDockedStatusOutputGoesBelowTheLibraryWithSyncThreads)
{
    const auto window = ShownWindow();
    QDockWidget* library = window->findChild<QDockWidget*>("fixtureLibraryDock");
    QDockWidget* output = window->findChild<QDockWidget*>("statusOutputDock");
    // With tabbed docks off, no dock can become a tab over another.
    EXPECT_FALSE(window->dockOptions().testFlag(QMainWindow::AllowTabbedDocks));
    Action(*window, "actionDebugOutput")->trigger();
    Settle();
    ASSERT_TRUE(output->isFloating());
    output->setFloating(false);
    Settle();
    EXPECT_TRUE(window->tabifiedDockWidgets(library).isEmpty());
    EXPECT_EQ(window->dockWidgetArea(output), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(library->isVisible());
    EXPECT_TRUE(output->isVisible());
    // QRect::bottom() is top + height - 1, so a top at or below it means the output sits under the
    // library with no overlap.
    EXPECT_GE(output->geometry().top(), library->geometry().bottom());

    // Covered all the same, as Qt tells of a dock behind another or in a
    // minimised window: the library's bar is out of sight.
    emit library->visibilityChanged(false);
    auto* label = window->findChild<QLabel*>("signInLabel");
    EXPECT_TRUE(window->statusBar()->isVisible());
    EXPECT_EQ(label->parentWidget(), window->statusBar());
    EXPECT_TRUE(label->isVisible());
    window->AddString("seen while covered", true, true);
    EXPECT_EQ(window->statusBar()->currentMessage(), "seen while covered");
    // Reporting the dock visible again must send the label back and hide the window's own bar.
    emit library->visibilityChanged(true);
    EXPECT_EQ(label->parentWidget(), window->GetFixtureLibraryPanel()->GetStatusBar());
    EXPECT_FALSE(window->statusBar()->isVisible());
}

// Each refusal names the file, cleanly, and why; what is no file (a FIFO with
// no writer would hold the window for good) is refused at once.
TEST_F(AppMainWindowDesktopTest, FilesThatDoNotOpenSayWhy)
{
    enum class Kind { kFile, kFifo, kSocket };
    struct Case {
        const char* name;
        QByteArray bytes;
        Kind kind;
        const char* reason;
    };
    // Each reason must follow the path and ": ". The byte contents are test data only; the reason
    // strings are what the checks compare.
    const Case cases[] = {
        {"random.ksfix",
         QByteArray("\x13\x99\x02garbage\xff", 11),
         Kind::kFile,
         "neither a fixture file (.ksfix) nor a fixture in JSON"},
        {"cut.ksfix",
         QByteArray("\xAA\xAA\x09\x55\x03\x00", 6),
         Kind::kFile,
         "the fixture data is damaged or cut short"},
        {"other.json", "{\"colour\": \"red\"}", Kind::kFile, "JSON, but not a fixture definition"},
        {"broken.json", "{\"name\": ", Kind::kFile, "not valid JSON ("},
        {"empty.ksfix", QByteArray(), Kind::kFile, "the file is empty"},
        {"pipe.ksfix", QByteArray(), Kind::kFifo, "it is a named pipe (FIFO), not a file"},
        {"socket.json", QByteArray(), Kind::kSocket, "it is a socket, not a file"},
    };
    const auto window = ShownWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = DataPath(QString::fromLatin1(c.name));
        // encodeName gives the path in the file system's encoding, for mkfifo and the watchdog.
        const std::string name = QFile::encodeName(path).toStdString();
        if (c.kind == Kind::kFifo)
            ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        else if (c.kind == Kind::kSocket)
            ASSERT_TRUE(ks::test::MakeSocketFile(name));
        else
            WriteBytes(path, c.bytes);
        {
            // If the window blocks on the path, Fired() is true and the case fails.
            ks::test::FifoWatchdog watchdog(name);
            // As a dialog may give it: a doubled slash, cleaned in the message.
            Open(*window, QStringLiteral("/") + path);
            EXPECT_FALSE(watchdog.Fired()) << "the window waited on what is no file";
        }
        // The tooltip is read when it is set, since the bar may show only a cut version of a long
        // message; otherwise the bar's current message is read.
        const QString said = window->GetFixtureLibraryPanel()->GetStatusBar()->toolTip().isEmpty()
            ? window->GetFixtureLibraryPanel()->GetStatusBar()->currentMessage()
            : window->GetFixtureLibraryPanel()->GetStatusBar()->toolTip();
        EXPECT_TRUE(
            said.startsWith("Unable to read fixture file: " + path + ": " + QString::fromLatin1(c.reason)))
            << said.toStdString();
        EXPECT_FALSE(said.contains("//")) << said.toStdString();
    }
}

// Two files dropped at once: the message is the last file's.
TEST_F(AppMainWindowDesktopTest, DroppingTwoFilesLeavesTheLastFilesMessage)
{
    const auto window = ShownWindow();
    WorkspaceTree* tree = window->GetWorkspaceTree();
    const auto spot = CheckedClass("Spot");
    const auto wash = CheckedClass("Wash");
    const QString first = DataPath(QStringLiteral("spot.ksfix"));
    const QString second = DataPath(QStringLiteral("wash.ksfix"));
    ASSERT_TRUE(spot->WriteKSFIX(lxe::FromQString(first)));
    ASSERT_TRUE(wash->WriteKSFIX(lxe::FromQString(second)));
    // The first file is already in the workspace before the drop, so the drop adds only Wash.
    Open(*window, first);
    DropFiles(*tree, {first, second});
    // Many files come in slices between events.
    EXPECT_TRUE(shell_test::WaitFor([&] { return Names(*window).size() == 2; }));
    EXPECT_EQ(Names(*window), (std::vector<std::string>{"Spot", "Wash"}));
    EXPECT_EQ(window->GetFixtureLibraryPanel()->GetStatusBar()->currentMessage(),
              "Added to the workspace: " + second);
}

// Numbered past the names the workspace holds, from an earlier run too.
TEST_F(AppMainWindowDesktopTest, NewFixturesAreNumberedPastTheWorkspacesNames)
{
    {
        const auto window = ShownWindow();
        // Two new fixtures, "New Fixture 1" and "2", saved so the next window starts with them.
        Action(*window, "mActionNew")->trigger();
        Action(*window, "mActionNew")->trigger();
        ASSERT_TRUE(shell_test::SaveWorkspace(*window));
    }
    const auto window = ShownWindow();
    // A name numbered 7 is in the workspace, so the next new fixture is numbered 8, not 3.
    Add(*window, "New Fixture 7");
    Action(*window, "mActionNew")->trigger();
    EXPECT_EQ(Names(*window),
              (std::vector<std::string>{"New Fixture 1", "New Fixture 2", "New Fixture 7", "New Fixture 8"}));
}

// Save Fixture As to a place that takes no file: the path and the reason,
// not the "No such file or directory" the kernel answers.
TEST_F(AppMainWindowDesktopTest, ASaveThatFailsNamesThePathAndTheReason)
{
    const auto window = ShownWindow();
    Add(*window);
    // The file is refused inside /proc, and the test then checks that no file was made there.
    const QString path = QStringLiteral("/proc/Spot.ksfix");
    ModalScript script;
    script.Then([&](QWidget& widget) {
        auto& dialog = static_cast<QFileDialog&>(widget);
        dialog.selectFile(path);
        static_cast<QDialog&>(dialog).accept();
    });
    Action(*window, "mActionSaveAs")->trigger();
    EXPECT_TRUE(script.Done());
    // The log's last line must be exactly the path and this reason.
    EXPECT_EQ(LogText(*window).split('\n').last(),
              "Fixture, unable to save file: " + path
                  + ": its folder belongs to the kernel's proc file system, which takes no files");
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A dropped file is read as File > Open Fixture reads it, by its content
// whatever its name, and what does not read says why, as Open says it; what
// is no file (a FIFO with no writer would hold the window for good, a device
// may never end) is refused at once.
TEST_F(AppMainWindowDesktopTest, DroppedFilesAreReadByTheirContentOrSayWhy)
{
    enum class Kind { kJson, kKsfix, kBytes, kFifo, kFolder, kDevice };
    struct Case {
        const char* name; // in the data folder; a device: its own path
        Kind kind;
        const char* fixture; // added; null: refused with the message
        const char* message; // after the path
    };
    // The case names carry upper-case suffixes, a ".txt" holding JSON and a ".json" holding KSFIX
    // data, so only the content can pick the reader. The message field is empty for files that are
    // added. random.txt and Library.CEF get the same bytes, so only the ".CEF" name gives the CEF
    // message.
    const Case kCases[] = {
        {"Upper.JSON", Kind::kJson, "Upper Json", ""},
        {"notes.txt", Kind::kJson, "Text", ""},
        {"Binary.KSFIX", Kind::kKsfix, "Binary", ""},
        {"binary.json", Kind::kKsfix, "Binary Json", ""},
        {"/dev/zero", Kind::kDevice, nullptr, ": it is a device, not a file"},
        {"pipe.json", Kind::kFifo, nullptr, ": it is a named pipe (FIFO), not a file"},
        {"folder.ksfix", Kind::kFolder, nullptr, ": it is a folder"},
        {"random.txt", Kind::kBytes, nullptr, ": neither a fixture file (.ksfix) nor a fixture in JSON"},
        {"Library.CEF", Kind::kBytes, nullptr, ""},
    };
    const auto window = ShownWindow();
    WorkspaceTree* tree = window->GetWorkspaceTree();
    std::vector<std::string> added;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path =
            c.kind == Kind::kDevice ? QString::fromLatin1(c.name) : DataPath(QString::fromLatin1(c.name));
        const std::string name = QFile::encodeName(path).toStdString();
        switch (c.kind) {
        case Kind::kJson: ASSERT_TRUE(CheckedClass(c.fixture)->WriteJSON(lxe::FromQString(path))); break;
        case Kind::kKsfix: ASSERT_TRUE(CheckedClass(c.fixture)->WriteKSFIX(lxe::FromQString(path))); break;
        case Kind::kBytes: WriteBytes(path, QByteArray("<Library/>\n\x13\x99", 13)); break;
        case Kind::kFifo: ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); break;
        case Kind::kFolder: ASSERT_TRUE(QDir().mkpath(path)); break;
        // Nothing is written for a device: the path already exists.
        case Kind::kDevice: break;
        }
        {
            ks::test::FifoWatchdog watchdog(name);
            DropFiles(*tree, {path});
            EXPECT_FALSE(watchdog.Fired()) << "the drop waited on what is no file";
        }
        // Only the last log line is read, so each case checks the message for its own drop.
        const QString said = LogText(*window).split('\n').last();
        if (c.fixture != nullptr) {
            added.emplace_back(c.fixture);
            EXPECT_EQ(said, "Added to the workspace: " + path);
        } else if (c.kind == Kind::kBytes && QString::fromLatin1(c.name).endsWith(".CEF")) {
            EXPECT_EQ(said,
                      "CEF files do not open in the workspace; administrators convert them with Fixtures > "
                      "Upload Cef: "
                          + path);
        } else {
            EXPECT_EQ(said, "Unable to read fixture file: " + path + QString::fromLatin1(c.message));
        }
        // The list after each case must equal the fixtures added so far, so a refused drop adds
        // nothing.
        EXPECT_EQ(Names(*window), added);
    }
}

TEST_F(AppMainWindowDesktopTest, AMissingManualIsNamed)
{
    const auto window = SignedInWindow();
    Action(*window, "mActionUserManual")->trigger();
    // The manual's PDF is looked up under the resources path; the test expects it to be absent.
    const QString manual =
        QUrl(AppMainWindow::GetResourcesPath() + QStringLiteral("Velmora_Manual.pdf"), QUrl::TolerantMode)
            .toLocalFile();
    EXPECT_TRUE(LogText(*window).contains("The user manual is not installed: " + manual))
        << LogText(*window).toStdString();
}

TEST_F(AppMainWindowDesktopTest, AFailedUpdateCheckIsLogged)
{
    const auto window = SignedInWindow();
    // The log is polled, since the message may come after the window has been made.
    EXPECT_TRUE(WaitFor([&] { return LogText(*window).contains("Unable to check for updates: "); }));
}

TEST_F(AppMainWindowDesktopTest, AnEmptyColourCacheLiesBesideTheProgram)
{
    // The cache file beside the built executable must exist and hold exactly four zero bytes; any
    // other length or content fails.
    QFile cache(QFileInfo(QStringLiteral(VELMORA_EXE)).absolutePath() + QStringLiteral("/KSColourMap.bin"));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_EQ(cache.readAll(), QByteArray(4, '\0'));
}

} // namespace
