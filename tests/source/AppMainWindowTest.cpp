// The main window: its menu table, the commands each user sees on each
// server, the file commands with their failures, the tree's keys and the
// message log.

#include "AppMainWindowTestUtil.h"
#include "WorkspaceTestUtil.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "source/ConnectionIndicator.h"
#include "source/FeFixture.h"
#include "source/GlobalPrivilege.h"
#include "source/OutputWindow.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceTree.h"
#include "source/fixturelibrarydialog.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>

namespace {

using shell_test::Action;
using shell_test::LogText;
using shell_test::ModalScript;

using ws_test::CheckedClass;

// Empty, so every test here gets only what shell_test::ShellTest sets up and offers; each test
// builds its own window.
class AppMainWindowTest : public shell_test::ShellTest {};

TEST_F(AppMainWindowTest, TheMenuTableHasItsTextsShortcutsAndStartFlags)
{
    // An email is stored before the window is built, but no one signs in here: the whole table
    // below is checked on a window that has not signed in.
    StoreEmail(QStringLiteral("user@example.com"));
    AppMainWindow window(nullptr, Options());
    // One row per window-level action: its object name, the exact expected text and the expected
    // shortcut string. An empty shortcut means none, since an empty QKeySequence prints as an
    // empty string.
    struct Row {
        const char* name;
        const char* text;
        const char* shortcut;
    };
    const Row rows[] = {
        {"mActionNew", "New Fixture", "Ctrl+N"},
        {"mActionOpen", "Open Fixture...", "Ctrl+O"},
        {"mActionSaveAs", "Save Fixture As...", "Ctrl+S"},
        {"actionSaveWorkspace", "Save Workspace", "Ctrl+Shift+S"},
        {"mActionExit", "Exit", ""},
        {"mAddNewFixturesFromPublic", "Add New Fixtures From Public", ""},
        {"mActionIntegrityTestCloud", "Integrity Test Cloud", ""},
        {"mCloudSettingsAction", "Change Active Server", ""},
        {"mChangeUserAction", "Change User", ""},
        {"mViewFixtureLibraryAction", "Fixture Library", ""},
        {"actionDebugOutput", "Status Output", ""},
        {"mTransferToCloud", "Transfer to Cloud", ""},
        {"mActionRemoveFromCloud", "Remove from Cloud", ""},
        {"mCheckFixture", "Check Fixture ", ""},
        {"mActionSearchSimilar", "Search Similar", ""},
        {"mCheckAllFixtures", "Check All Fixtures", ""},
        {"mTransferAllToCloud", "Transfer All to Cloud", ""},
        {"mActionUploadCef", "Upload Cef", ""},
        {"mActionUploadCefDir", "Upload Cef Directory", ""},
        {"mActionUserManual", "User Manual", ""},
        {"mActionAbout", "About Velmora", ""},
        {"mActionUpdateAvailable", "Update Available", ""},
        {"actionImportFromLibrary", "Import From Library", "Ctrl+Shift+O"},
    };
    // Only actions whose parent is the window itself are counted, so actions owned by menus or
    // other child widgets are left out. The expected 23 equals the rows in the table, so a new
    // window-level action needs a row here as well.
    int actions = 0;
    for (QAction* action : window.findChildren<QAction*>())
        actions += action->parent() == &window ? 1 : 0;
    EXPECT_EQ(actions, 23);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QAction* action = Action(window, row.name);
        // Texts are compared exactly, so the trailing space in "Check Fixture " is part of what is
        // expected.
        EXPECT_EQ(action->text(), QString::fromLatin1(row.text));
        EXPECT_EQ(action->shortcut().toString(), QString::fromLatin1(row.shortcut));
    }
    // QuitRole lets Qt place Exit in the platform's application menu where one exists.
    EXPECT_EQ(Action(window, "mActionExit")->menuRole(), QAction::QuitRole);
    EXPECT_FALSE(Action(window, "mCheckAllFixtures")->isVisible());
    EXPECT_FALSE(Action(window, "mActionUpdateAvailable")->isVisible());
    EXPECT_TRUE(Action(window, "mViewFixtureLibraryAction")->isChecked());
    // No widget holds this action, so it shows in no menu or toolbar, though it has a shortcut in
    // the table.
    EXPECT_TRUE(Action(window, "actionImportFromLibrary")->associatedWidgets().isEmpty());
    QStringList menus;
    for (QAction* menu : window.menuBar()->actions())
        menus << menu->text();
    // The top-level menu titles are compared in order, not as a set.
    EXPECT_EQ(menus, QStringList({"File", "Cloud", "View", "Fixtures", "Help"}));
    EXPECT_EQ(window.windowTitle(), "Kestravo Velmora");
}

TEST_F(AppMainWindowTest, UntilSignedInNothingCanBeReachedAndTheStatusWidgetsWait)
{
    AppMainWindow window(nullptr, Options());
    // Before sign-in, the menu bar and both docks are disabled.
    EXPECT_FALSE(window.menuBar()->isEnabled());
    EXPECT_FALSE(window.findChild<QDockWidget*>("workspaceDock")->isEnabled());
    EXPECT_FALSE(window.findChild<QDockWidget*>("fixtureLibraryDock")->isEnabled());
    // Shortcuts reach enabled actions even through a disabled menu bar.
    EXPECT_FALSE(Action(window, "mActionNew")->isEnabled());
    EXPECT_FALSE(Action(window, "actionSaveWorkspace")->isEnabled());
    // The sign-in label already carries its "Not connected" text and tooltip while hidden, as does
    // the hidden connection indicator.
    auto* label = window.findChild<QLabel*>("signInLabel");
    EXPECT_EQ(label->text(), "Not connected");
    EXPECT_TRUE(label->isHidden());
    EXPECT_TRUE(window.GetConnectionIndicator()->isHidden());
    EXPECT_TRUE(label->toolTip().contains("this computer only"));
    // The global privilege stays 0 until a sign-in sets it.
    EXPECT_EQ(privilege::gGlobalPrivilege, 0);
    // The sign-in dialog is already on its way; it is answered so that nothing is left open.
    ModalScript script;
    // The first modal window, the sign-in dialog, is rejected. The second, the box that follows
    // the refusal, is accepted. WaitDone waits until both steps have run.
    script.Then([](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
    script.Then([](QWidget& box) { static_cast<QDialog&>(box).accept(); });
    EXPECT_TRUE(script.WaitDone());
    // Rejecting the sign-in dialog is what marks the sign-in as failed.
    EXPECT_TRUE(window.SignInFailed());
}

// Which cloud commands each user sees on each server.
TEST_F(AppMainWindowTest, CloudCommandsFollowThePrivilegeAndTheServer)
{
    // One row per sign-in: the email, the value of the LocalAdministratorToolsNoServerRights
    // switch, the server index, the expected admin state, the expected visibility of the
    // from-public and transfer commands, and the server name expected in the command texts.
    struct Case {
        const char* email;
        bool localSwitch;
        int server;
        bool admin;
        bool fromPublic;
        bool transfer;
        const char* serverName;
    };
    // Two rows pin down the admin rule. The admin address with the switch off is not admin. The
    // address starting with a capital "A", with the switch on, is not admin either, so the email
    // match is case-sensitive. The from-public command is shown to admins on Production and Dev
    // but not on Public. Plain users lose the transfer commands only on Production.
    const Case cases[] = {
        {"user@example.com", true, CloudServer::Public, false, false, true, "Public"},
        {"user@example.com", true, CloudServer::Production, false, false, false, "Production"},
        {"user@example.com", true, CloudServer::Dev, false, false, true, "Dev"},
        {"admin@tolmiragroup.com", false, CloudServer::Production, false, false, false, "Production"},
        {"Admin@tolmiragroup.com", true, CloudServer::Public, false, false, true, "Public"},
        {"admin@tolmiragroup.com", true, CloudServer::Production, true, true, true, "Production"},
        {"admin@tolmiragroup.com", true, CloudServer::Public, true, false, true, "Public"},
        {"admin@tolmiragroup.com", true, CloudServer::Dev, true, true, true, "Dev"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " on " + c.serverName
                     + (c.localSwitch ? "" : " without the switch"));
        // Both settings are written before the window of each case is built, so each signed-in
        // window reads that case's server and switch.
        GlobalSettings::setValue<int>("FixtureCloudServerIndex", c.server);
        GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", c.localSwitch);
        const auto window = SignedInWindow(QString::fromLatin1(c.email));
        // The privilege is global, and it is read after the window has signed in.
        EXPECT_EQ(privilege::IsAdmin(), c.admin);
        EXPECT_EQ(Action(*window, "mActionIntegrityTestCloud")->isVisible(), c.admin);
        EXPECT_EQ(Action(*window, "mActionUploadCef")->isVisible(), c.admin);
        EXPECT_EQ(Action(*window, "mActionUploadCefDir")->isVisible(), c.admin);
        EXPECT_EQ(Action(*window, "mCloudSettingsAction")->isVisible(), c.admin);
        EXPECT_EQ(Action(*window, "mAddNewFixturesFromPublic")->isVisible(), c.fromPublic);
        EXPECT_EQ(Action(*window, "mTransferToCloud")->isVisible(), c.transfer);
        EXPECT_EQ(Action(*window, "mTransferAllToCloud")->isVisible(), c.transfer);
        const QString name = QString::fromLatin1(c.serverName);
        // After sign-in the texts name the server, for example "Transfer to Dev Cloud", where the
        // unsigned window showed "Transfer to Cloud".
        EXPECT_EQ(Action(*window, "mTransferToCloud")->text(), "Transfer to " + name + " Cloud");
        EXPECT_EQ(Action(*window, "mTransferAllToCloud")->text(), "Transfer All to " + name + " Cloud");
        EXPECT_EQ(Action(*window, "mActionIntegrityTestCloud")->text(), "Integrity Test " + name + " Cloud");
        EXPECT_TRUE(Action(*window, "mActionNew")->isEnabled());
        EXPECT_TRUE(window->menuBar()->isEnabled());
    }
}

// "Operation Failed" takes the reason logged just before it in the same
// step; a reason left from an earlier step (the "Cloud Error" logged after
// the last failure) is no reason of a later failure that gave none.
TEST_F(AppMainWindowTest, AFailureShowsOnlyTheReasonOfItsOwnStep)
{
    const auto window = SignedInWindow();
    lxe::MessageLog& log = *window;
    QStatusBar* bar = window->GetFixtureLibraryPanel()->GetStatusBar();
    // A third argument of true sends the message to the fixture library status bar as well. "Timed
    // out" goes only to the log but is kept as the reason for the next failure.
    log.AddString("Timed out", true, false);
    log.AddString("Operation Failed", true, true);
    // The reason is joined to the failure with ": ".
    EXPECT_EQ(bar->currentMessage().toStdString(), "Operation Failed: Timed out");
    log.AddString("Cloud Error", true, false);
    // Running the event loop here ends the step. The next failure therefore shows "Operation
    // Failed" alone, not "Operation Failed: Cloud Error".
    QCoreApplication::processEvents();
    log.AddString("Operation Failed", true, true);
    EXPECT_EQ(bar->currentMessage().toStdString(), "Operation Failed");
}

TEST_F(AppMainWindowTest, NewFixturesAreNumberedAndOwnedByTheUser)
{
    const auto window = SignedInWindow();
    // Two New commands give "New Fixture 1" and "New Fixture 2". Each is owned by the signed-in
    // email, which here is the default user's.
    Action(*window, "mActionNew")->trigger();
    Action(*window, "mActionNew")->trigger();
    const std::vector<FixtureNode*> nodes = window->GetWorkspaceTree()->mModel->GetFixtureNodes();
    ASSERT_EQ(nodes.size(), 2u);
    for (int index = 0; index < 2; ++index) {
        Fe::Fixture& fixture = nodes[static_cast<std::size_t>(index)]->GetEditFixture();
        EXPECT_EQ(lxe::ToQString(fixture.mName), QStringLiteral("New Fixture %1").arg(index + 1));
        EXPECT_EQ(lxe::ToQString(fixture.mManufacturer), "Unknown");
        EXPECT_EQ(fixture.mOwner, "user@example.com");
        EXPECT_FALSE(nodes[static_cast<std::size_t>(index)]->IsTemporary());
    }
    // FindFixtureNode(true) returns the second, newest node.
    EXPECT_EQ(window->FindFixtureNode(true), nodes[1]);
}

// Ctrl+N while the workspace still fills builds the new fixture's node
// alone, numbered past the names of the fixtures not shown yet.
TEST_F(AppMainWindowTest, ANewFixtureDuringTheFillBuildsOnlyItsOwnNode)
{
    // The stored workspace already holds "New Fixture 7". The number for the next new fixture is
    // taken from these stored names, not from the rows of the tree.
    StoreWorkspaceFile({CheckedClass("Spot"), CheckedClass("New Fixture 7"), CheckedClass("Wash")});
    // Never shown, the tree fills nothing by itself.
    const auto window = SignedInWindow();
    TreeWorkSpaceModel& model = *window->GetWorkspaceTree()->mModel;
    // JoinRead waits for the workspace read to finish, so the stored names are known, even though
    // the tree has built no rows.
    model.Handover().JoinRead();
    ASSERT_EQ(model.GetRootItem()->rowCount(), 0);
    Action(*window, "mActionNew")->trigger();
    ASSERT_EQ(model.GetRootItem()->rowCount(), 1);
    // The row text is "name, manufacturer". The name is one past the highest stored number: 7 + 1
    // = 8.
    EXPECT_EQ(model.GetRootItem()->child(0)->text(), "New Fixture 8, Unknown");
}

TEST_F(AppMainWindowTest, SaveAsRefusesAFixtureThatFailsItsCheck)
{
    const auto window = SignedInWindow();
    Action(*window, "mActionNew")->trigger();
    // A freshly created fixture fails its integrity check, which is the precondition of this test.
    ASSERT_FALSE(window->FindFixtureNode(true)->GetEditFixture().IntegrityCheck());
    Action(*window, "mActionSaveAs")->trigger(); // no dialog may open
    // The refusal is only logged, and no file dialog opens.
    EXPECT_TRUE(LogText(*window).contains("Fixture, unable to save file - fixture failed integrity check"));
}

TEST_F(AppMainWindowTest, SaveAsWritesTheChosenFormatOrReportsTheFailure)
{
    // One row per save: whether the user is an admin, the file name typed, the name filter chosen,
    // whether the file should exist, and '{' if the output must start with '{' (the JSON filter).
    // Any other value means it must not.
    struct Case {
        const char* title;
        bool admin;
        const char* fileName;
        const char* filter;
        bool written;
        char firstByte;
    };
    // In the JSON case the name ends in ".ksfix", yet the output is still JSON. In the last case
    // the "missing" subfolder is never created, so nothing can be written.
    const Case cases[] = {
        {"binary", false, "out.ksfix", "Fixture Files (*.ksfix)", true, '\0'},
        {"JSON filter wins over the name", true, "json.ksfix", "JSON Files (*.json)", true, '{'},
        {"missing folder", false, "missing/out.ksfix", "Fixture Files (*.ksfix)", false, '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The admin case sets the switch and signs in with the admin address. Only an admin is
        // offered the second, JSON filter.
        GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", c.admin);
        const auto window = SignedInWindow(c.admin ? "admin@tolmiragroup.com" : "user@example.com");
        const COMPtr<lxe::FixtureClass> fixture = CheckedClass("Spot/Beam");
        window->GetWorkspaceTree()->mModel->AddWsEntryAndSelect(
            fixture.Get(), window->GetWorkspaceTree()->selectionModel(), false);
        // Each admin value has its own folder, so the first and last cases share one. The last
        // case writes into a subfolder of it that does not exist.
        const QString folder = DataPath(QStringLiteral("out-%1").arg(c.admin));
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(c.fileName);
        QStringList filters;
        QString proposed;
        ModalScript script;
        // The dialog's offered filters and proposed file name are recorded before the case's
        // filter and path replace them.
        script.Then([&](QWidget& widget) {
            auto& dialog = static_cast<QFileDialog&>(widget);
            filters = dialog.nameFilters();
            proposed = dialog.selectedFiles().value(0);
            dialog.selectNameFilter(QString::fromLatin1(c.filter));
            dialog.selectFile(path);
            static_cast<QDialog&>(dialog).accept();
        });
        Action(*window, "mActionSaveAs")->trigger();
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(filters.size(), c.admin ? 2 : 1);
        // The export name leads nowhere outside the chosen folder.
        EXPECT_TRUE(proposed.endsWith("/Acme-Spot_Beam")) << proposed.toStdString();
        QFile file(path);
        EXPECT_EQ(file.exists(), c.written);
        if (c.written) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            ASSERT_FALSE(bytes.isEmpty());
            if (c.firstByte == '{')
                EXPECT_EQ(bytes.front(), '{');
            else
                EXPECT_NE(bytes.front(), '{');
            // After a successful save, its folder is remembered in the fixtureFilePath setting.
            EXPECT_EQ(GlobalSettings::getValue<QString>("fixtureFilePath"), folder);
        } else {
            EXPECT_TRUE(LogText(*window).contains("Fixture, unable to save file"));
        }
    }
}

TEST_F(AppMainWindowTest, OpenAddsTheFixtureOrSaysItCouldNotReadTheFile)
{
    const auto window = SignedInWindow();
    const QString folder = DataPath(QStringLiteral("files"));
    QDir().mkpath(folder);
    const COMPtr<lxe::FixtureClass> fixture = CheckedClass();
    // A real fixture file and a text file with a .ksfix name are written side by side, so only the
    // content tells them apart.
    ASSERT_TRUE(fixture->WriteKSFIX(lxe::FromQString(folder + "/good.ksfix")));
    QFile bad(folder + "/bad.ksfix");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a fixture");
    bad.close();
    // Each open needs its own script, because each trigger opens a new file dialog.
    for (const char* name : {"good.ksfix", "bad.ksfix"}) {
        ModalScript script;
        script.Then([&](QWidget& widget) {
            auto& dialog = static_cast<QFileDialog&>(widget);
            dialog.selectFile(folder + QLatin1Char('/') + QString::fromLatin1(name));
            static_cast<QDialog&>(dialog).accept();
        });
        Action(*window, "mActionOpen")->trigger();
        EXPECT_TRUE(script.Done());
    }
    // Only the good file adds a fixture; the bad one adds nothing to the tree.
    EXPECT_EQ(window->GetWorkspaceTree()->mModel->GetFixtureNodes().size(), 1u);
    EXPECT_TRUE(LogText(*window).contains("Unable to read fixture file: " + folder + "/bad.ksfix"));
    // A successful open writes no message that names its file.
    EXPECT_FALSE(LogText(*window).contains("good.ksfix"));
    // Both files share one folder, and that folder is what the setting keeps.
    EXPECT_EQ(GlobalSettings::getValue<QString>("fixtureFilePath"), folder);
}

TEST_F(AppMainWindowTest, SaveWorkspaceWritesTheFileOrReportsWhyNot)
{
    const auto window = SignedInWindow();
    Action(*window, "mActionNew")->trigger();
    // SaveWorkspace reports whether the write succeeded. On success, the file on disk decodes to
    // exactly the one class created above.
    EXPECT_TRUE(shell_test::SaveWorkspace(*window));
    QFile file(WorkspacePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    EXPECT_EQ(lxe::WorkspaceFile::Decode(bytes.constData(), bytes.size()).mClasses.size(), 1u);

    // A folder where the file belongs cannot be replaced.
    ASSERT_TRUE(QFile::remove(WorkspacePath()));
    // Once a directory stands at the workspace path, the save must fail and log its reason.
    ASSERT_TRUE(QDir().mkpath(WorkspacePath()));
    EXPECT_FALSE(shell_test::SaveWorkspace(*window));
    EXPECT_TRUE(LogText(*window).contains("Unable to save the workspace"));
}

TEST_F(AppMainWindowTest, AWorkspaceReadThatLostRecordsOpensTheLog)
{
    // Only the parent folder is created; the file is then written by hand with the bytes below.
    QDir().mkpath(QFileInfo(WorkspacePath()).absolutePath());
    QFile file(WorkspacePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Version 1, three records declared, none there.
    file.write(QByteArray::fromHex("0100000003000000"));
    file.close();
    // The script is set up before the window exists, because the sign-in dialog and then the box
    // are opened by the window itself.
    ModalScript script;
    script.Then([](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
    script.Then([](QWidget& box) { static_cast<QDialog&>(box).accept(); });
    AppMainWindow window(nullptr, Options());
    // The background read is given up to 10000 ms to end before the log is checked.
    EXPECT_TRUE(shell_test::WaitFor([&] { return !window.GetWorkspaceTree()->mModel->IsReading(); }, 10000));
    // The log message names the workspace file, and the status output dock is shown so that the
    // message is seen.
    EXPECT_TRUE(LogText(window).contains("Workspace.db"));
    EXPECT_FALSE(window.findChild<QDockWidget*>("statusOutputDock")->isHidden());
    EXPECT_TRUE(script.WaitDone());
}

TEST_F(AppMainWindowTest, TreeKeysCopyAndPasteAndAPasteWithNothingCopiedDoesNothing)
{
    const auto window = SignedInWindow();
    WorkspaceTree* tree = window->GetWorkspaceTree();
    const COMPtr<lxe::FixtureClass> fixture = CheckedClass();
    FixtureNode* node = tree->mModel->AddWsEntryAndSelect(fixture.Get(), tree->selectionModel(), false);
    ASSERT_NE(node, nullptr);
    // The window is shown, exposed and focused, because the key events below must reach the
    // focused tree.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    tree->setFocus();
    EXPECT_TRUE(shell_test::WaitFor([&] { return tree->hasFocus(); }, 2000));

    // Both the current index and the row selection are set, so the tree and its selection model
    // agree on the target.
    const auto select = [&](QStandardItem* item) {
        tree->setCurrentIndex(item->index());
        tree->selectionModel()->select(item->index(),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    // Nothing copied yet: a paste on the fixture (a mode) and on a mode (a cell) changes nothing.
    tree->expand(node->index());
    ASSERT_GT(node->rowCount(), 0);
    // Ctrl+V is tried on the fixture and on its first mode. With nothing copied, neither gains a
    // row.
    for (QStandardItem* item : {static_cast<QStandardItem*>(node), node->child(0)}) {
        select(item);
        const int rows = item->rowCount();
        // The keys are sent as key releases to the window, and the paste takes effect on those
        // releases.
        QTest::keyRelease(window.get(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(item->rowCount(), rows);
    }
    // A copied mode pastes into its fixture; Control with Shift is no tree key.
    const unsigned int modes = node->GetEditFixture().GetModeCount();
    select(node->child(0));
    QTest::keyRelease(window.get(), Qt::Key_C, Qt::ControlModifier);
    select(node);
    // With Shift also held, the paste key does nothing.
    QTest::keyRelease(window.get(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(node->GetEditFixture().GetModeCount(), modes);
    QTest::keyRelease(window.get(), Qt::Key_V, Qt::ControlModifier);
    // A plain Ctrl+V on the fixture adds the copied mode, giving one more mode than before.
    EXPECT_EQ(node->GetEditFixture().GetModeCount(), modes + 1);
}

TEST_F(AppMainWindowTest, MessagesBeepTraceAndReachTheLogAndTheStatusBar)
{
    const auto window = SignedInWindow();
    // The non-ASCII text must come through unchanged in both the log and the status bar.
    window->AddString("Grüße aus dem Log", false, true);
    EXPECT_TRUE(LogText(*window).endsWith(QString::fromUtf8("Grüße aus dem Log")));
    EXPECT_EQ(window->GetFixtureLibraryPanel()->GetStatusBar()->currentMessage(),
              QString::fromUtf8("Grüße aus dem Log"));
    // With the third argument false, the status bar keeps the earlier message while the log gains
    // a new line.
    window->AddString("second", true, false);
    EXPECT_EQ(window->GetFixtureLibraryPanel()->GetStatusBar()->currentMessage(),
              QString::fromUtf8("Grüße aus dem Log"));
    // Log entries are separated by a newline.
    EXPECT_TRUE(LogText(*window).endsWith("\nsecond"));
}

TEST_F(AppMainWindowTest, TheAboutBoxNamesTheBuildAndTheResourceFolder)
{
    const auto window = SignedInWindow();
    QString text;
    ModalScript script;
    script.Then([&](QWidget& box) {
        // The text of the About box is captured before the box is accepted.
        text = static_cast<QMessageBox&>(box).text();
        static_cast<QDialog&>(box).accept();
    });
    Action(*window, "mActionAbout")->trigger();
    EXPECT_TRUE(text.contains("<p>Build: 0.1.0.428</p>"));
    // The licenses link is built from the resource path.
    EXPECT_TRUE(text.contains(AppMainWindow::GetResourcesPath() + "licenses"));
    // Clean: no doubled slash and no "source/.." in what the messages name.
    EXPECT_TRUE(AppMainWindow::GetResourcesPath().endsWith("/Resources/"));
    EXPECT_FALSE(AppMainWindow::GetResourcesPath().contains(".."));
    EXPECT_FALSE(AppMainWindow::GetResourcesPath().mid(8).contains("//"));
    EXPECT_TRUE(AppMainWindow::GetResourcesPath().startsWith("file:///"));
    // The manual and the notices are in the resource folder of the built program.
    const QString resources = QFileInfo(QStringLiteral(VELMORA_EXE)).absolutePath() + "/../Resources/";
    // More than 1000 bytes shows that the manual is a real file, not an empty one.
    EXPECT_GT(QFileInfo(resources + "Velmora_Manual.pdf").size(), 1000);
    EXPECT_TRUE(QFileInfo::exists(resources + "licenses/ColourNames-NOTICE.txt"));
}

TEST_F(AppMainWindowTest, ViewTogglesFollowTheDocks)
{
    const auto window = SignedInWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* dock = window->findChild<QDockWidget*>("statusOutputDock");
    QAction* toggle = Action(*window, "actionDebugOutput");
    // Triggering the toggle shows the status output dock.
    toggle->trigger();
    EXPECT_TRUE(dock->isVisible());
    // Closing the dock by itself must clear the check mark on its toggle.
    dock->close();
    EXPECT_FALSE(toggle->isChecked());
}

} // namespace

namespace {

TEST_F(AppMainWindowTest, PanelsMoveTheSelectionToAChildOrUpToAParent)
{
    const auto window = SignedInWindow();
    WorkspaceTree* tree = window->GetWorkspaceTree();
    const COMPtr<lxe::FixtureClass> fixture = CheckedClass();
    FixtureNode* node = tree->mModel->AddWsEntryAndSelect(fixture.Get(), tree->selectionModel(), false);
    ASSERT_NE(node, nullptr);
    const auto selected = [&] {
        return tree->mModel->itemFromIndex(tree->selectionModel()->selectedIndexes().value(0));
    };

    // Child view mode 0 selects the fixture's first row.
    window->OnChildViewSelected(kChildViewMode, 0);
    EXPECT_EQ(selected(), node->child(0));
    // Going up zero levels from a mode selects its own fixture.
    window->OnGoToParent(0);
    EXPECT_EQ(selected(), node);
    // The wheel view selects the first child of the fixture's last row.
    window->OnChildViewSelected(kChildViewWheel, 0);
    EXPECT_EQ(selected(), node->child(node->rowCount() - 1)->child(0));
    // Past the top: nothing selected, the placeholder panel.
    window->OnGoToParent(5);
    EXPECT_TRUE(tree->selectionModel()->selectedIndexes().isEmpty());
    // The editor panel is replaced later, so the test waits for it.
    EXPECT_TRUE(shell_test::WaitFor([&] { return window->GetEditorPanel() != nullptr; }));
    // The meta objects are compared, so the panel must be exactly a FixtureEditorWidget and not a
    // subclass of it.
    EXPECT_EQ(window->GetEditorPanel()->metaObject(), &FixtureEditorWidget::staticMetaObject);
}

TEST_F(AppMainWindowTest, ALimitedUserSeesRemoveFromCloudOnlyOnFixturesOfTheirOwn)
{
    const auto window = SignedInWindow(QStringLiteral("owner@example.com"));
    WorkspaceTree* tree = window->GetWorkspaceTree();
    QAction* remove = Action(*window, "mActionRemoveFromCloud");
    auto* menu = window->findChild<QMenu*>("menuFixtures");
    // Visibility is updated on aboutToShow, so the signal is emitted before each check.
    const auto visibleAfterShow = [&] {
        emit menu->aboutToShow();
        return remove->isVisible();
    };
    // With nothing selected, Remove from Cloud is shown.
    EXPECT_TRUE(visibleAfterShow()); // nothing selected
    Action(*window, "mActionNew")->trigger(); // owned by the user
    EXPECT_TRUE(visibleAfterShow());
    const COMPtr<lxe::FixtureClass> foreign = CheckedClass(); // owned by somebody else
    FixtureNode* node = tree->mModel->AddWsEntryAndSelect(foreign.Get(), tree->selectionModel(), false);
    ASSERT_NE(node->GetEditFixture().mOwner, "owner@example.com");
    // The rows of the fixture are built so that its first child exists and can be selected.
    ws_test::BuildAll(node);
    // Selecting a mode of a fixture owned by someone else is enough to hide Remove from Cloud, so
    // a child selection is judged by the owner of its fixture.
    tree->selectionModel()->select(node->child(0)->index(),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_FALSE(visibleAfterShow());
}

} // namespace
