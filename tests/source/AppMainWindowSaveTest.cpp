// What the user sees is what is kept: a value still being typed (a table
// cell's editor, a line edit, a spin box) reaches every command that reads
// the document; Change User with a save that fails asks as closing does; a
// workspace kept through a link is saved through it; a FIFO in its place is
// refused at once; and the session end keeps a workspace it cannot save in a
// recovery file, which the next start names.

#include "FixtureFileReadHold.h"
#include "Support/WorkspaceReadHold.h"
#include "WindowDriver.h"
#include "WorkspaceSaveUtil.h"
#include "WorkspaceTestUtil.h"

#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "KSFixtureLib/MemBasedFixtureStore.h"
#include "KSFixtureLib/WorkspaceSave.h"
#include "Support/DesktopChild.h"
#include "Support/EnvironmentRestore.h"
#include "Support/FifoWatchdog.h"
#include "Support/FileKinds.h"
#include "Support/FileSizeLimit.h"
#include "Support/LargeDefinition.h"
#include "Support/ThreadGate.h"
#include "Support/ManyModesFixture.h"
#include "source/AppRun.h"
#include "source/ColourWheelModel.h"
#include "source/FeFixture.h"
#include "source/FixtureFileReason.h"
#include "source/WorkspaceRecovery.h"
#include "source/fixturelibrarydialog.h"
#include "sys/ExitFirst.h"

#include <QAbstractButton>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTime>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

using shell_test::LogText;
using shell_test::ModalScript;
using shell_test::PressButton;

QByteArray FileBytes(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first fixture of a workspace file as an editable document; null when there is none.
std::unique_ptr<Fe::Fixture> FirstSavedFixture(QString const& path)
{
    const QByteArray bytes = FileBytes(path);
    const lxe::WorkspaceFileContent content = lxe::WorkspaceFile::Decode(bytes.constData(), bytes.size());
    if (content.mClasses.empty())
        return nullptr;
    return std::make_unique<Fe::Fixture>(*content.mClasses.front());
}

std::size_t SavedFixtureCount(QString const& path)
{
    const QByteArray bytes = FileBytes(path);
    return lxe::WorkspaceFile::Decode(bytes.constData(), bytes.size()).mClasses.size();
}

std::vector<std::string> SavedFixtureNames(QString const& path)
{
    const QByteArray bytes = FileBytes(path);
    std::vector<std::string> names;
    for (COMPtr<lxe::FixtureClass> const& fixtureClass :
         lxe::WorkspaceFile::Decode(bytes.constData(), bytes.size()).mClasses)
        names.push_back(lxe::LightNameOf(fixtureClass.Get()).utf8StdString());
    return names;
}

// Adds the fixture "Added" while the window still reads the workspace file;
// false when the read had already ended.
bool AddWhileRead(AppMainWindow& window)
{
    WorkspaceTree* tree = window.GetWorkspaceTree();
    if (!tree->mModel->IsReading())
        return false;
    const COMPtr<lxe::FixtureClass> added = ws_test::CheckedClass("Added");
    tree->mModel->AddWsEntryAndSelect(added.Get(), tree->selectionModel(), false);
    return true;
}

// A value typed into a field of a panel, not yet confirmed by Enter or by leaving the field.
struct TypedEdit {
    const char* name;
    // Shows the panel, opens the field and types into it.
    std::function<void(window_test::WindowTest&, AppMainWindow&, FixtureNode&)> type;
    // True when the document holds the typed value.
    std::function<bool(Fe::Fixture&)> holds;
};

// The sample fixture's wheel "Colour" has the slots 0-127 and 128-255.
QTableView* ShowWheelTable(AppMainWindow& window, FixtureNode& fixture)
{
    window.GetWorkspaceTree()->expandAll();
    QStandardItem* wheel = fixture.child(fixture.rowCount() - 1)->child(0);
    window.GetWorkspaceTree()->selectionModel()->select(
        wheel->index(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::qWait(1);
    return panel_test::Child<QTableView>(*window.GetEditorPanel(), "tableView");
}

// Opens the cell's editor as a double-click does and types over its text.
void TypeIntoCell(QTableView& view, int row, int column, QString const& text)
{
    const QModelIndex index = view.model()->index(row, column);
    view.setCurrentIndex(index);
    view.edit(index);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(view.isAncestorOf(editor)) << "no editor took the focus";
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
}

const TypedEdit kTypedEdits[] = {
    {"a table cell's spin box: the second slot's start",
     [](window_test::WindowTest&, AppMainWindow& window, FixtureNode& fixture) {
         QTableView* view = ShowWheelTable(window, fixture);
         ASSERT_NE(view, nullptr);
         TypeIntoCell(*view, 1, ColourWheelModel::kRangeStart, QStringLiteral("140"));
     },
     [](Fe::Fixture& fixture) { return fixture.GetAttributeValueListAt(0)->mRanges[1].GetDmxLo() == 140; }},
    {"a table cell's line edit: the first slot's name",
     [](window_test::WindowTest&, AppMainWindow& window, FixtureNode& fixture) {
         QTableView* view = ShowWheelTable(window, fixture);
         ASSERT_NE(view, nullptr);
         TypeIntoCell(*view, 0, ColourWheelModel::kName, QStringLiteral("Typed"));
     },
     [](Fe::Fixture& fixture) {
         return fe_test::Utf8(fixture.GetAttributeValueListAt(0)->mRanges[0].GetDescription()) == "Typed";
     }},
    {"a spin box: the mode's channel count",
     [](window_test::WindowTest&, AppMainWindow& window, FixtureNode& fixture) {
         window.GetWorkspaceTree()->expandAll();
         window.GetWorkspaceTree()->selectionModel()->select(
             fixture.child(0)->index(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
         QTest::qWait(1);
         auto* count = panel_test::Child<QSpinBox>(*window.GetEditorPanel(), "numChannels");
         ASSERT_NE(count, nullptr);
         count->setFocus();
         ASSERT_TRUE(shell_test::WaitFor([&] { return count->hasFocus(); }, 2000));
         QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(count, QStringLiteral("20"));
     },
     [](Fe::Fixture& fixture) { return fixture.GetMode(0)->mNumChannels == 20; }},
};

// A command that reads the document; gives the document as it read it.
struct ReadingPath {
    const char* name;
    bool admin;
    std::function<std::unique_ptr<Fe::Fixture>(window_test::WindowTest&, AppMainWindow&, FixtureNode&)> read;
};

QAction* Action(AppMainWindow& window, const char* name)
{
    return shell_test::Action(window, name);
}

class AppMainWindowSaveTest : public window_test::WindowTest {
protected:
    // The document as the command left it, for commands that write no file.
    static std::unique_ptr<Fe::Fixture> Document(FixtureNode& fixture)
    {
        return std::make_unique<Fe::Fixture>(*dynamic_cast<lxe::FixtureClass*>(fixture.GetFixtureClass()));
    }

    std::vector<ReadingPath> Paths()
    {
        return {
            {"Save Workspace by its key",
             false,
             [this](WindowTest&, AppMainWindow& window, FixtureNode&) {
                 QTest::keyClick(
                     QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
                 EXPECT_TRUE(shell_test::WaitFor([&window] { return !window.IsSavingWorkspace(); }));
                 return FirstSavedFixture(WorkspacePath());
             }},
            {"Save Fixture As",
             false,
             [this](WindowTest&, AppMainWindow& window, FixtureNode&) -> std::unique_ptr<Fe::Fixture> {
                 const QString path = DataPath(QStringLiteral("typed.ksfix"));
                 QFile::remove(path);
                 ModalScript script;
                 script.Then([&](QWidget& dialog) {
                     static_cast<QFileDialog&>(dialog).selectFile(path);
                     static_cast<QDialog&>(dialog).accept();
                 });
                 Action(window, "mActionSaveAs")->trigger();
                 EXPECT_TRUE(script.Done());
                 const COMPtr<lxe::FixtureClass> saved(lxe::FixtureClass::ReadKSFIX(lxe::FromQString(path)));
                 if (!saved)
                     return nullptr;
                 return std::make_unique<Fe::Fixture>(*saved);
             }},
            {"File > Exit",
             false,
             [this](WindowTest&, AppMainWindow& window, FixtureNode&) {
                 Action(window, "mActionExit")->trigger();
                 EXPECT_FALSE(window.isVisible());
                 return FirstSavedFixture(WorkspacePath());
             }},
            {"Change User",
             false,
             [this](WindowTest&, AppMainWindow& window, FixtureNode&) {
                 ModalScript script;
                 script.Then([](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
                 script.Then([](QWidget& box) { static_cast<QDialog&>(box).accept(); });
                 Action(window, "mChangeUserAction")->trigger();
                 EXPECT_TRUE(script.WaitDone());
                 return FirstSavedFixture(WorkspacePath());
             }},
            {"Transfer to Cloud",
             false,
             [](WindowTest&, AppMainWindow& window, FixtureNode& fixture) {
                 Action(window, "mTransferToCloud")->trigger();
                 return Document(fixture);
             }},
            {"Check Fixture",
             false,
             [](WindowTest&, AppMainWindow& window, FixtureNode& fixture) {
                 Action(window, "mCheckFixture")->trigger();
                 return Document(fixture);
             }},
            {"View As JSON",
             true,
             [this](WindowTest&, AppMainWindow&, FixtureNode& fixture) {
                 const QWidgetList before = QApplication::topLevelWidgets();
                 EXPECT_TRUE(ContextMenu(&fixture, "View As JSON"));
                 for (QWidget* widget : QApplication::topLevelWidgets())
                     if (!before.contains(widget) && qobject_cast<QMainWindow*>(widget) != nullptr)
                         widget->close();
                 return Document(fixture);
             }},
        };
    }

    // The fixture of the sample, selected, in a signed-in shown window.
    FixtureNode& OpenWithSample(bool admin)
    {
        GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", admin);
        Open(admin ? QStringLiteral("admin@tolmiragroup.com") : QStringLiteral("user@example.com"));
        mSample = ws_test::CheckedClass();
        FixtureNode* node = Model().AddWsEntryAndSelect(mSample.Get(), Tree().selectionModel(), false);
        EXPECT_NE(node, nullptr);
        Tree().expandAll();
        return *node;
    }

    COMPtr<lxe::FixtureClass> mSample;
};

TEST_F(AppMainWindowSaveTest, EveryCommandThatReadsTheDocumentTakesTheValueBeingTyped)
{
    for (const ReadingPath& path : Paths())
        for (const TypedEdit& edit : kTypedEdits) {
            SCOPED_TRACE(std::string(path.name) + " with " + edit.name);
            QFile::remove(WorkspacePath());
            FixtureNode& fixture = OpenWithSample(path.admin);
            edit.type(*this, *mWindow, fixture);
            ASSERT_FALSE(edit.holds(fixture.GetEditFixture())) << "the value was taken before the command";
            const std::unique_ptr<Fe::Fixture> read = path.read(*this, *mWindow, fixture);
            ASSERT_NE(read, nullptr);
            EXPECT_TRUE(edit.holds(*read));
            Close();
        }
}

// Change User saves first; when that fails, the box of closing asks, with
// Continue Without Saving in place of Quit Without Saving.
TEST_F(AppMainWindowSaveTest, ChangeUserWithAFailingSaveAsksFirst)
{
    struct Case {
        const char* answer;
        bool obstacleRemovedFirst;
        bool signInAsked;
        int savedFixtures; // -1: a folder is still in the workspace file's place
    };
    const Case cases[] = {
        {"Retry", true, true, 1},
        {"Continue Without Saving", false, true, -1},
        {"Cancel", false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        QDir(WorkspacePath()).removeRecursively();
        QFile::remove(WorkspacePath());
        Open();
        Action(*mWindow, "mActionNew")->trigger();
        ASSERT_TRUE(QDir().mkpath(WorkspacePath()));

        QString text;
        QString informative;
        ModalScript script;
        script.Then([&](QWidget& box) {
            text = static_cast<QMessageBox&>(box).text();
            informative = static_cast<QMessageBox&>(box).informativeText();
            if (c.obstacleRemovedFirst)
                EXPECT_TRUE(QDir(WorkspacePath()).removeRecursively());
            PressButton(box, QString::fromLatin1(c.answer));
        });
        if (c.signInAsked) {
            script.Then([](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
            script.Then([](QWidget& box) { static_cast<QDialog&>(box).accept(); });
        }
        Action(*mWindow, "mChangeUserAction")->trigger();
        EXPECT_TRUE(script.WaitDone());
        EXPECT_TRUE(text.contains(WorkspacePath() + ": Is a directory")) << text.toStdString();
        // There was no earlier workspace file to keep.
        EXPECT_FALSE(informative.contains("unchanged")) << informative.toStdString();
        EXPECT_EQ(mWindow->GetEmail().isEmpty(), c.signInAsked);
        if (c.obstacleRemovedFirst) {
            // The retry saved: the failure no longer stands in either bar.
            for (QStatusBar* bar : {mWindow->statusBar(), mWindow->GetFixtureLibraryPanel()->GetStatusBar()})
                EXPECT_FALSE(bar->currentMessage().contains("Unable to save the workspace"))
                    << bar->currentMessage().toStdString();
        }
        if (c.savedFixtures < 0)
            EXPECT_TRUE(QFileInfo(WorkspacePath()).isDir());
        else
            EXPECT_EQ(SavedFixtureCount(WorkspacePath()), std::size_t(c.savedFixtures));
        Close();
    }
}

// Saving while the workspace file is still read, by the command, by closing
// the window, by Change User or at the session's end, saves it whole: every
// fixture of the file in its order, then the one added meanwhile.
TEST_F(AppMainWindowSaveTest, ASaveWhileTheWorkspaceIsReadSavesItWhole)
{
    std::vector<COMPtr<lxe::FixtureClass>> made;
    std::vector<std::string> expected;
    for (int index = 0; index < 40; ++index) {
        expected.push_back("F" + std::to_string(index));
        made.push_back(ws_test::CheckedClass(expected.back().c_str()));
    }
    expected.push_back("Added");
    struct Case {
        const char* name;
        std::function<bool(AppMainWindow&)> save;
    };
    const Case cases[] = {
        {"Save Workspace", [](AppMainWindow& window) { return shell_test::SaveWorkspace(window); }},
        {"closing the window", [](AppMainWindow& window) { return window.close(); }},
        {"the session's end",
         [](AppMainWindow& window) {
             window.CloseLeavingSaveToRun();
             return shell_test::SaveWorkspace(window);
         }},
        {"Change User",
         [](AppMainWindow& window) {
             ModalScript script;
             // A read slower than the wait without a box ends the box by itself.
             script.Allow(QStringLiteral("Reading the Workspace"));
             script.Allow(QStringLiteral("Downloading Fixture Library"));
             script.Then([](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
             script.Then([](QWidget& box) { static_cast<QDialog&>(box).accept(); });
             Action(window, "mChangeUserAction")->trigger();
             return script.WaitDone() && window.GetEmail().isEmpty();
         }},
    };
    StoreEmail(QStringLiteral("user@example.com"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreWorkspaceFile(made);
        AppMainWindow window(nullptr, Options());
        window.show();
        ASSERT_TRUE(AddWhileRead(window));
        EXPECT_TRUE(c.save(window));
        EXPECT_EQ(SavedFixtureNames(WorkspacePath()), expected);
    }
}

// A save that must wait for the rest of a long read shows the wait in a box;
// cancelling it saves nothing and leaves the window and the user as they
// were, whichever command asked, also when the end of the read is taken
// before the box's wait returns. Once read, the save takes everything.
TEST_F(AppMainWindowSaveTest, AWaitForTheReadCancelledSavesNothing)
{
    std::vector<COMPtr<lxe::FixtureClass>> made;
    for (int number = 1; number <= 8; ++number)
        made.push_back(ws_test::CheckedClass(("F" + std::to_string(number)).c_str()));
    struct Case {
        const char* name;
        std::function<void(AppMainWindow&)> ask;
        std::function<bool(AppMainWindow&)> asItWas;
    };
    const Case cases[] = {
        {"Save Workspace",
         [](AppMainWindow& window) { EXPECT_FALSE(shell_test::SaveWorkspace(window)); },
         [](AppMainWindow& window) { return LogText(window).contains("not saved: it is still being read"); }},
        {"closing the window",
         [](AppMainWindow& window) { EXPECT_FALSE(window.close()); },
         [](AppMainWindow& window) { return window.isVisible(); }},
        {"Change User",
         [](AppMainWindow& window) { Action(window, "mChangeUserAction")->trigger(); },
         [](AppMainWindow& window) { return window.GetEmail() == "user@example.com"; }},
    };
    StoreEmail(QStringLiteral("user@example.com"));
    StoreWorkspaceFile(made);
    const QByteArray stored = FileBytes(WorkspacePath());
    for (const bool endQueued : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (endQueued ? ", the read's end queued" : ""));
            QString title;
            ModalScript script;
            script.Allow(QStringLiteral("Downloading Fixture Library"));
            // The read waits for the test, not the clock, past the wait without a box.
            ws_test::ReadHold hold(2);
            AppMainWindow window(nullptr, Options());
            window.show();
            ASSERT_TRUE(AddWhileRead(window));
            script.Then([&title, &window, endQueued](QWidget& box) {
                title = box.windowTitle();
                PressButton(box, QStringLiteral("Cancel"));
                // The rest of the file is read and taken while the box's wait has yet to return.
                if (endQueued)
                    window.GetWorkspaceTree()->mModel->Handover().JoinRead();
            });
            c.ask(window);
            EXPECT_TRUE(script.WaitDone());
            EXPECT_EQ(title, "Reading the Workspace");
            EXPECT_TRUE(c.asItWas(window));
            EXPECT_EQ(FileBytes(WorkspacePath()), stored);

            window.GetWorkspaceTree()->mModel->Handover().JoinRead();
            EXPECT_TRUE(shell_test::SaveWorkspace(window));
            EXPECT_EQ(SavedFixtureCount(WorkspacePath()), made.size() + 1);
            StoreWorkspaceFile(made);
        }
}

// A workspace kept on a synced drive through a link: every save reaches the
// file the link leads to, and the link stays.
TEST_F(AppMainWindowSaveTest, ALinkedWorkspaceIsSavedThroughTheLink)
{
    const QString target = DataPath(QStringLiteral("synced/Workspace.db"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    QDir().mkpath(QFileInfo(WorkspacePath()).absolutePath());
    QSaveFile empty(target);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write(QByteArray::fromStdString(lxe::WorkspaceFile::Encode(utl::InterfaceArray<IFixtureClass>())));
    ASSERT_TRUE(empty.commit());
    ASSERT_TRUE(QFile::link(target, WorkspacePath()));
    Open();
    for (std::size_t saves = 1; saves <= 2; ++saves) {
        Action(*mWindow, "mActionNew")->trigger();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(shell_test::WaitFor([this] { return !mWindow->IsSavingWorkspace(); }));
        EXPECT_EQ(QFileInfo(WorkspacePath()).symLinkTarget(), target);
        EXPECT_EQ(SavedFixtureCount(target), saves);
    }
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files), QStringList{"Workspace.db"});
}

// A user's copies of the workspace beside it, named with six letters and
// digits as the earliest version named the new files of its saves and two
// days older than it, outlive a save and each start, which names them in the
// Status Output; the new files that killed saves left, cut short, in the
// names of this version and the earlier ones, go at the first start.
TEST_F(AppMainWindowSaveTest, AUsersCopiesBesideTheWorkspaceOutliveASaveAndAStart)
{
    StoreWorkspaceFile({ws_test::CheckedClass("Kept")});
    const QByteArray whole = FileBytes(WorkspacePath());
    struct Beside {
        const char* suffix;
        bool cut;
    };
    const Beside files[] = {{"bak001", false},
                            {"copy01", false},
                            {"BackUp", false},
                            {"v2save", false},
                            {"Old123", false},
                            {"ORIG01", false},
                            {"u3Mo2G", true},
                            {"saving-Ab12Cd", true},
                            {"velmora-saving-Ab12Cd", true}};
    const std::time_t twoDaysAgo = std::time(nullptr) - 2 * 24 * 3600;
    for (const Beside& file : files) {
        QFile copy(WorkspacePath() + "." + file.suffix);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(file.cut ? whole.left(whole.size() - 1) : whole);
        copy.close();
        const struct timespec times[2] = {{0, UTIME_OMIT}, {twoDaysAgo, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copy.fileName()).constData(), times, 0), 0);
    }
    for (const char* step : {"the first start", "a save", "the next start"}) {
        SCOPED_TRACE(step);
        if (std::strcmp(step, "a save") == 0) {
            Action(*mWindow, "mActionNew")->trigger();
            ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
            Close();
            continue;
        }
        Open();
        ASSERT_TRUE(shell_test::WaitFor([this] { return !Model().IsReading(); }));
        const QString log = LogText(*mWindow);
        for (const Beside& file : files) {
            const QString path = WorkspacePath() + "." + file.suffix;
            EXPECT_EQ(QFileInfo::exists(path), !file.cut) << file.suffix;
            EXPECT_EQ(log.count(path), file.cut ? 0 : 1) << log.toStdString();
            if (!file.cut)
                EXPECT_EQ(FileBytes(path), whole) << file.suffix;
        }
    }
    EXPECT_EQ(SavedFixtureCount(WorkspacePath()), 2u);
}

// A FIFO where the workspace file belongs would hold the start until some
// program writes to it: it is refused with the reason, and no save replaces it.
TEST_F(AppMainWindowSaveTest, AFifoInPlaceOfTheWorkspaceIsRefusedWithoutWaiting)
{
    QDir().mkpath(QFileInfo(WorkspacePath()).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(WorkspacePath()).constData(), 0600), 0);
    {
        ks::test::FifoWatchdog watchdog(QFile::encodeName(WorkspacePath()).toStdString());
        Open();
        EXPECT_FALSE(watchdog.Fired()) << "the start waited on the FIFO";
    }
    EXPECT_TRUE(LogText(*mWindow).contains("it cannot be read (it is a named pipe (FIFO), not a file)"))
        << LogText(*mWindow).toStdString();
    Action(*mWindow, "mActionNew")->trigger();
    EXPECT_FALSE(shell_test::SaveWorkspace(*mWindow));
    EXPECT_TRUE(LogText(*mWindow).contains(WorkspacePath() + ": it is a named pipe (FIFO), not a file"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(WorkspacePath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Where the recovery file goes: beside the workspace file, else in the data
// root, else in the home folder, and only then in the temporary folder, which
// a restart of the computer empties, as the message says. Each file is the
// user's alone, whatever the umask, and remembered for the next start.
TEST_F(AppMainWindowSaveTest, ARecoveryFileGoesWhereverItCanBeWritten)
{
    Open();
    Action(*mWindow, "mActionNew")->trigger();
    const QString root = mData.path();
    const QString home = DataPath(QStringLiteral("home"));
    const QString temporary = DataPath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(temporary));
    const EnvironmentRestore homeRestore("HOME");
    const EnvironmentRestore temporaryRestore("TMPDIR");
    const EnvironmentRestore dataRestore("XDG_DATA_HOME");
    qputenv("HOME", home.toUtf8());
    qputenv("TMPDIR", temporary.toUtf8());
    struct Case {
        const char* name;
        mode_t umask;
        std::function<void()> block;
        QString folder;
        bool goesAtRestart;
    };
    const auto makeFile = [](QString const& path) {
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && file.commit();
    };
    const Case cases[] = {
        {"beside the workspace, umask 077", 077, [] {}, QFileInfo(WorkspacePath()).absolutePath(), false},
        {"beside the workspace, umask 022", 022, [] {}, QFileInfo(WorkspacePath()).absolutePath(), false},
        {"in the data root, the workspace's folder being a file",
         022,
         [&] {
             ASSERT_TRUE(QDir(QFileInfo(WorkspacePath()).absolutePath()).removeRecursively());
             ASSERT_TRUE(makeFile(QFileInfo(WorkspacePath()).absolutePath()));
         },
         root,
         false},
        {"in the home folder, the data root being under a file",
         022,
         [&] {
             ASSERT_TRUE(makeFile(DataPath(QStringLiteral("blocker"))));
             qputenv("XDG_DATA_HOME", DataPath(QStringLiteral("blocker/data")).toUtf8());
         },
         home,
         false},
        {"in the temporary folder, the home folder being under a file",
         022,
         [&] { qputenv("HOME", DataPath(QStringLiteral("blocker/home")).toUtf8()); },
         temporary,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.block();
        shell_test::SaveWorkspace(*mWindow);
        QString written;
        {
            const ks::test::UmaskScope umask(c.umask);
            written = velmora::WriteWorkspaceRecovery(mWindow->GetFixtureLibrary());
        }
        EXPECT_EQ(QFileInfo(written).absolutePath(), c.folder);
        EXPECT_EQ(SavedFixtureCount(written), 1u);
        EXPECT_EQ(ks::test::ModeOf(QFile::encodeName(written).toStdString()), 0600);
        EXPECT_TRUE(GlobalSettings::getValue<QStringList>("WorkspaceRecoveryFiles").contains(written));
        const QString text = velmora::RecoveryWrittenText(written);
        EXPECT_TRUE(text.contains(written)) << text.toStdString();
        EXPECT_EQ(text.contains("A restart of the computer removes it"), c.goesAtRestart)
            << text.toStdString();
    }
}

// Links planted where the next recovery files would go, leading where the
// planter wants the user's work: the file is made under the next free name,
// and nothing is written through a link.
TEST_F(AppMainWindowSaveTest, ARecoveryFileIsNeverWrittenThroughALink)
{
    Open();
    Action(*mWindow, "mActionNew")->trigger();
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    const QString folder = QFileInfo(WorkspacePath()).absolutePath();
    const QString planted = DataPath(QStringLiteral("planted"));
    ASSERT_TRUE(QDir().mkpath(planted));
    // Every name of the next minute, in case the seconds turn meanwhile.
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = 0; second < 60; ++second) {
        const QString stamp = now.addSecs(second).toString("yyyyMMdd-HHmmss");
        ASSERT_TRUE(QFile::link(planted + "/" + stamp, folder + "/Workspace.recovered-" + stamp + ".db"));
    }
    const QString written = velmora::WriteWorkspaceRecovery(mWindow->GetFixtureLibrary());
    EXPECT_EQ(QFileInfo(written).absolutePath(), folder);
    EXPECT_TRUE(written.endsWith("-2.db")) << written.toStdString();
    EXPECT_FALSE(QFileInfo(written).isSymLink());
    EXPECT_EQ(SavedFixtureCount(written), 1u);
    EXPECT_EQ(QDir(planted).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
}

// The settings name recovery files only while there are some: a start with
// none writes nothing there, and one whose files are gone forgets them.
TEST_F(AppMainWindowSaveTest, TheSettingsHoldRecoveryFilesOnlyWhileThereAreSome)
{
    Open();
    Action(*mWindow, "mActionNew")->trigger();
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    const auto stored = [] {
        QFile file(QSettings().fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const auto report = [this] {
        // The box of a file named the first time comes once the loop runs.
        velmora::ReportWorkspaceRecovery(*mWindow, *mWindow);
        QTest::qWait(1);
        for (QMessageBox* box : mWindow->findChildren<QMessageBox*>())
            box->accept();
    };
    report();
    EXPECT_FALSE(stored().contains("WorkspaceRecovery")) << stored().toStdString();

    const QString written = velmora::WriteWorkspaceRecovery(mWindow->GetFixtureLibrary());
    report();
    EXPECT_TRUE(stored().contains(written)) << stored().toStdString();

    ASSERT_TRUE(QFile::remove(written));
    report();
    EXPECT_FALSE(stored().contains("WorkspaceRecovery")) << stored().toStdString();
}

// The session end, run in child processes of this program: the first kind is
// ended (SIGTERM, SIGHUP, or its display going away) with unsaved work; the
// others are the starts that follow.
class AppMainWindowSessionEndTest : public window_test::WindowTest {
protected:
    static constexpr char kChildVariable[] = "VELMORA_SESSION_END_CHILD";

    // Runs the child of the step with this test's folders.
    QProcess* StartChild(QString const& step,
                         QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                         QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
    {
        auto* child = new QProcess;
        environment.insert(kChildVariable, ChildVariable(step));
        child->setProcessEnvironment(environment);
        child->setProcessChannelMode(channels);
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=AppMainWindowSessionEndTest.Child")});
        EXPECT_TRUE(child->waitForStarted(30000));
        return child;
    }

    // Runs the child of the step on a desktop of its own (Xvfb and a window
    // manager) until it ends by itself, ending its X server or not.
    ks::test::DesktopRun RunChildOnDesktop(QString const& step) const
    {
        const EnvironmentRestore variable(kChildVariable);
        qputenv(kChildVariable, ChildVariable(step).toUtf8());
        return ks::test::RunOnDesktop(QStringLiteral("AppMainWindowSessionEndTest.Child"),
                                      QSize(1024, 600),
                                      10,
                                      240,
                                      ks::test::ChildEnd::kByItsCase);
    }

    // What tells a child its step and this test's folders.
    QString ChildVariable(QString const& step) const
    {
        return step + "|" + mData.path() + "|" + mConfig.path();
    }

    // Waits until the child has its work in place.
    static bool WaitReady(QProcess& child)
    {
        const QString ready = ReadyPath(child.processId());
        return shell_test::WaitFor([&] { return FileBytes(ready) == "ready"; }, 180000);
    }

    // In the child: this test's folders become the parent's.
    static QStringList TakeParentFolders()
    {
        const QStringList parts = qEnvironmentVariable(kChildVariable).split('|');
        qputenv("XDG_DATA_HOME", parts.value(1).toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, parts.value(2));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, parts.value(2));
        return parts;
    }

    velmora::RunOptions Run() const
    {
        velmora::RunOptions options;
        options.shell = Options();
        options.shell.accountFile = qEnvironmentVariable(kChildVariable).section('|', 2) + "/account.ini";
        options.startFramework = false;
        return options;
    }

    // The parent's folders, also in the children.
    static QString DataRoot() { return qEnvironmentVariable("XDG_DATA_HOME"); }
    static QString Workspace() { return DataRoot() + "/TolmiraGroup/FixtureLibrary/Workspace.db"; }
    static QString ReadyPath(qint64 pid) { return DataRoot() + "/ready-" + QString::number(pid); }
    // A line per release of a save that went on once joined.
    static QString ReleaseNotesPath() { return DataRoot() + "/releases"; }
    // The largest fixture file the size bound admits (LargestManyModesJson).
    static QString LargestPath() { return DataRoot() + "/largest.json"; }
    // A line per ask a held decoding made past its stop.
    static QString StepsPastTheStopPath() { return DataRoot() + "/steps-past-the-stop"; }
    static QString Folder() { return QFileInfo(Workspace()).absolutePath(); }
    static QStringList RecoveryFiles()
    {
        return QDir(Folder()).entryList({QStringLiteral("Workspace.recovered-*.db")}, QDir::Files);
    }
    // The fixtures "F0", "F1", ... of a stored workspace file.
    static std::vector<COMPtr<lxe::FixtureClass>> NumberedFixtures(int count)
    {
        std::vector<COMPtr<lxe::FixtureClass>> fixtures;
        for (int index = 0; index < count; ++index)
            fixtures.push_back(ws_test::CheckedClass(("F" + std::to_string(index)).c_str()));
        return fixtures;
    }
    // Runs the child of the step to its end: its own checks pass, and it ends with 0.
    void RunChildToItsEnd(QString const& step)
    {
        const std::unique_ptr<QProcess> child(StartChild(step));
        ASSERT_TRUE(child->waitForFinished(180000));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0) << "the child's own checks failed";
    }
    static void RemoveRecoveryFiles()
    {
        for (QString const& name : RecoveryFiles())
            QFile::remove(QDir(Folder()).filePath(name));
    }

    // What the child has in its workspace when it is ended.
    enum class Work {
        kTyped,
        kTypedWithBox,
        kTypedThenDisplayLost,
        // Typed and confirmed, then an exit() on the window's thread, or on
        // a thread of its own.
        kTypedThenExit,
        kTypedThenExitElsewhere,
        // Typed and confirmed, then Quit Without Saving and an exit() as the
        // window hides.
        kDiscardedThenExit,
        // Typed and confirmed, then an exit() on Qt's X event thread while
        // the window's thread waits for an answer of the display.
        kTypedThenDisplayThreadExit,
        kTypedInAnInactiveWindow,
        kLarge,
        // A value typed while fixtures are saved (their write held until the
        // ending waits for it), then the parent's signal, an exit() on the
        // window's thread or on a thread of its own, or the display gone.
        kSaving,
        kSavingThenExit,
        kSavingThenExitElsewhere,
        kSavingThenDisplayLost,
        // Saved, then typed and confirmed, then an exit() in a job of the
        // workspace store's worker, which stands idle since that save; or
        // typed and confirmed, then Save Workspace, whose write calls exit()
        // on the worker.
        kSavedThenWorkerExit,
        kTypedThenWriteExit,
        // Typed and confirmed, then File > Exit saves, or Quit Without Saving
        // (a folder in the workspace's place), and an exit() on another
        // thread once the run has returned.
        kSavedThenExitAfterRun,
        kDiscardedThenExitAfterRun,
    };
    static bool EndsByExit(Work work)
    {
        return work == Work::kTypedThenExit || work == Work::kTypedThenExitElsewhere
            || work == Work::kDiscardedThenExit || work == Work::kTypedThenDisplayThreadExit
            || work == Work::kSavingThenExit || work == Work::kSavingThenExitElsewhere
            || work == Work::kSavedThenWorkerExit || work == Work::kTypedThenWriteExit || ExitsAfterRun(work);
    }
    static bool ExitsAfterRun(Work work)
    {
        return work == Work::kSavedThenExitAfterRun || work == Work::kDiscardedThenExitAfterRun;
    }
    static bool IsSaving(Work work)
    {
        return work == Work::kSaving || work == Work::kSavingThenExit
            || work == Work::kSavingThenExitElsewhere || work == Work::kSavingThenDisplayLost;
    }
    static constexpr int kLargeSaved = 4;
    static QStringList NewFiles()
    {
        return QDir(Folder()).entryList({QStringLiteral("Workspace.db.velmora-saving-*")}, QDir::Files);
    }
    // What a start showed: the recovery box's text (empty without one) and the Status Output.
    struct Seen {
        QString box;
        QString log;
    };
    Seen RunAStart(bool boxExpected, bool quitWithoutSaving);

    // `exitStatus`: what kTypedThenExit's exit() is given. `held`: where a
    // save is held for good, once it stands there.
    void RunToBeEnded(Work work, int exitStatus = 0, ws_test::SliceWatch::Holds const* held = nullptr);
    // What an ending child does, of "ending-<how>-<state>": see RunAnEnding.
    static QString EndingStep(QString const& how, QString const& state)
    {
        return QStringLiteral("ending-%1-%2").arg(how, state);
    }
    void RunAnEnding(QString const& how, QString const& state);
    void RunOnAFullDisk(bool changed);
    void RunUnchanged(QString const& how);
    void RunAnExitWhileStarting(QString const& point, int status);
    void RunAsTheNextStart();
    void RunAsAStartThatCannotWriteItsSettings();
    static void RunARecoveryAtExit();

    // A recovery file's name holds the date and time it was written, about now.
    static void ExpectNamedWithTheDate(QString const& name)
    {
        const QRegularExpressionMatch stamp =
            QRegularExpression("^Workspace\\.recovered-(\\d{8}-\\d{6})\\.db$").match(name);
        ASSERT_TRUE(stamp.hasMatch()) << name.toStdString();
        const QDateTime named = QDateTime::fromString(stamp.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        EXPECT_LE(std::abs(named.secsTo(QDateTime::currentDateTime())), 600) << name.toStdString();
    }
};

// The mode's channel count typed while another window is the active one
// (keys reach a window without the focus where no window manager gives it,
// or the pointer's window takes them): the field holds the window's focus,
// not the application's, and no leaving of the field will commit it.
void TypeWhileInactive(AppMainWindow& window, FixtureNode& fixture, QWidget& active)
{
    active.show();
    active.activateWindow();
    ASSERT_TRUE(shell_test::WaitFor([&] { return active.isActiveWindow(); }, 10000));
    window.GetWorkspaceTree()->expandAll();
    window.GetWorkspaceTree()->selectionModel()->select(
        fixture.child(0)->index(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QSpinBox* count = nullptr;
    ASSERT_TRUE(shell_test::WaitFor(
        [&] {
            count = window.GetEditorPanel()->findChild<QSpinBox*>(QStringLiteral("numChannels"));
            return count != nullptr;
        },
        10000));
    count->setFocus();
    ASSERT_EQ(window.focusWidget(), count);
    ASSERT_FALSE(count->hasFocus());
    QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(count, QStringLiteral("20"));
    ASSERT_NE(fixture.GetEditFixture().GetMode(0)->mNumChannels, 20u) << "taken before the session ended";
}

// In a child on a desktop: tells the parent the status it ends with, which
// xvfb-run does not pass on once its server has gone.
void ReportExitStatus(int status, void*)
{
    if (FILE* report = std::fopen(qgetenv(ks::test::kDesktopChildReport).constData(), "a")) {
        std::fprintf(report, "exit %d\n", status);
        std::fclose(report);
    }
}

// In a child on a desktop: ends the X server under it, as a crash or the end
// of a session does (the server's lock file names its process); the child
// learns of it from its connection. False when there is no such server.
bool EndDisplay()
{
    const QString display =
        qEnvironmentVariable("DISPLAY").section(QLatin1Char(':'), 1).section(QLatin1Char('.'), 0, 0);
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(display));
    if (display.isEmpty() || !lock.open(QIODevice::ReadOnly))
        return false;
    const pid_t server = pid_t(lock.readAll().trimmed().toInt());
    return server > 0 && ::kill(server, SIGTERM) == 0;
}

// The thread of the process named so; 0 where there is none.
pid_t ThreadNamed(char const* name)
{
    for (QString const& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return pid_t(task.toInt());
    }
    return 0;
}

// exit() called on another thread, as a library's thread or a debugger may.
void ExitOnAThreadOfItsOwn(int status)
{
    std::thread([status] { std::exit(status); }).detach();
}

void ExitFromTheSignal(int)
{
    std::exit(0);
}

// exit() called on the running thread of the process named so (a debugger's
// call: the thread leaves what it waits in, such as a poll(), for exit());
// false where there is none.
bool ExitOnTheThreadNamed(char const* name)
{
    struct sigaction action = {};
    action.sa_handler = ExitFromTheSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR2, &action, nullptr);
    const pid_t thread = ThreadNamed(name);
    return thread != 0 && ::syscall(SYS_tgkill, ::getpid(), thread, SIGUSR2) == 0;
}

// For the children of ExitOnTheThreadNamed: their exit() comes through a
// signal handler, where the thread-local destructors that exit() runs first
// free memory, which ThreadSanitizer reports as the handler's own. A
// debugger's call is no signal handler.
void AllowExitInASignalHandler()
{
    qputenv("TSAN_OPTIONS", qgetenv("TSAN_OPTIONS") + ":report_signal_unsafe=0");
}

// exit() on Qt's X event thread, in its wait for the display; once it waits
// in the program's exit handler, the window's thread asks the display for
// the pointer, an answer that thread would have read: the window's thread
// never takes the ending up.
void ExitOnTheDisplayThreadWhileItIsAsked()
{
    const pid_t reader = ThreadNamed("QXcbEventQueue");
    ASSERT_NE(reader, 0);
    ASSERT_TRUE(ExitOnTheThreadNamed("QXcbEventQueue"));
    // No event is handled meanwhile: the hand-over's would be taken up.
    const QString waits = QStringLiteral("/proc/self/task/%1/wchan").arg(reader);
    const auto waiting = [&waits] {
        QFile wchan(waits);
        return wchan.open(QIODevice::ReadOnly) && wchan.readAll().startsWith("futex");
    };
    for (int tries = 0; !waiting(); ++tries) {
        ASSERT_LT(tries, 6000);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QCursor::pos();
    ADD_FAILURE() << "the display answered";
}

// Once an exit() on another thread was asked for: that exit ends the process,
// and this thread waits for it, doing nothing more of the run.
void AwaitTheEndByExit()
{
    std::this_thread::sleep_for(std::chrono::seconds(60));
    ADD_FAILURE() << "the exit() on another thread did not end the process";
}

// A job on the workspace store's worker that calls exit(), as a library's
// code there may: the thread never returns.
class ExitingMaker : public lxe::ClassMaker {
public:
    explicit ExitingMaker(int status) : mStatus(status) {}
    COMPtr<IFixtureClass> Make() override { std::exit(mStatus); }
    void HandOver(IFixtureClass*) override {}

private:
    const int mStatus;
};

// The write of every save calls exit() on the worker before it begins; on
// the window's thread it goes on.
class ExitInWrite : public lxe::WorkspaceWriteHold {
public:
    explicit ExitInWrite(int status) : mStatus(status), mWindowThread(std::this_thread::get_id())
    {
        lxe::MemBasedFixtureStore::SetHold(this);
    }
    void BeforeWrite(std::atomic<bool> const&) override
    {
        if (std::this_thread::get_id() != mWindowThread)
            std::exit(mStatus);
    }

private:
    const int mStatus;
    const std::thread::id mWindowThread;
};

// Holds the write of every save before it begins until the ending waits for it.
class WriteHeldUntilWaited : public lxe::WorkspaceWriteHold {
public:
    WriteHeldUntilWaited() { lxe::MemBasedFixtureStore::SetHold(this); }
    void BeforeWrite(std::atomic<bool> const& waitedFor) override { mGate.Stop(waitedFor); }
    bool IsHolding() { return mGate.IsHolding(); }

private:
    ws_test::ThreadGate mGate;
};

// exit() on the window's thread as the window hides after its close was
// accepted: the user chose to quit without saving, and the run has not ended.
void ExitAsTheWindowHides(AppMainWindow& window, int status)
{
    class HideWatch : public QObject {
    public:
        explicit HideWatch(int status) : mStatus(status) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Hide)
                std::exit(mStatus);
            return false;
        }

    private:
        int mStatus;
    };
    window.installEventFilter(new HideWatch(status));
}

// Signs in, types the channel count of the sample's mode without Enter (with
// the box of a failed close open, with another window active, or while
// fixtures are saved, when asked for) or adds a fixture of a few megabytes,
// says so in a file, and waits to be ended; or ends itself (its X server, or
// by exit()) once it typed.
void AppMainWindowSessionEndTest::RunToBeEnded(Work work, int exitStatus, ws_test::SliceWatch::Holds const* held)
{
    // Never destroyed: the ending comes while they hold. Where no slice of
    // the save is held, its write is, until the ending waits for it.
    static ws_test::SliceWatch* const watch = held != nullptr ? new ws_test::SliceWatch(*held) : nullptr;
    static WriteHeldUntilWaited* const writeHeld =
        IsSaving(work) && held == nullptr ? new WriteHeldUntilWaited : nullptr;
    std::vector<COMPtr<lxe::FixtureClass>> saved;
    if (IsSaving(work))
        for (int number = 1; number <= kLargeSaved; ++number)
            saved.push_back(ws_test::CheckedClass(("Saved " + std::to_string(number)).c_str()));
    const COMPtr<lxe::FixtureClass> sample = work == Work::kLarge
        ? ks::test::LargeClass(ks::test::LargeShape::kLongLists, 3 << 20)
        : ws_test::CheckedClass();
    const auto sayReady = [] {
        QSaveFile ready(ReadyPath(QCoreApplication::applicationPid()));
        ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
        ready.write("ready");
        ASSERT_TRUE(ready.commit());
    };
    QTimer boxWatch;
    QObject::connect(&boxWatch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->text().contains("could not be saved"))
            return;
        boxWatch.stop();
        if (work == Work::kDiscardedThenExit || work == Work::kDiscardedThenExitAfterRun)
            PressButton(*box, QStringLiteral("Quit Without Saving"));
        else
            sayReady();
    });
    std::unique_ptr<QWidget> elsewhere;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<AppMainWindow*>(widget);
            if (window == nullptr || window->GetFixtureLibraryPanel() == nullptr)
                continue;
            driver.stop();
            WorkspaceTree* tree = window->GetWorkspaceTree();
            for (COMPtr<lxe::FixtureClass> const& large : saved)
                tree->mModel->AddWsEntryAndSelect(large.Get(), nullptr, false);
            FixtureNode* fixture =
                tree->mModel->AddWsEntryAndSelect(sample.Get(), tree->selectionModel(), false);
            if (IsSaving(work))
                ASSERT_TRUE(window->OnSaveWorkspace());
            if (work == Work::kSavedThenWorkerExit)
                ASSERT_TRUE(shell_test::SaveWorkspace(*window));
            if (watch != nullptr)
                ASSERT_TRUE(watch->WaitHolding());
            // The copies are taken between the window's events before the write begins.
            if (writeHeld != nullptr)
                ASSERT_TRUE(shell_test::WaitFor([] { return writeHeld->IsHolding(); }, 60000));
            if (work == Work::kTypedInAnInactiveWindow) {
                elsewhere = std::make_unique<QWidget>();
                TypeWhileInactive(*window, *fixture, *elsewhere);
            } else if (work != Work::kLarge) {
                window->activateWindow();
                ASSERT_TRUE(shell_test::WaitFor([&] { return window->isActiveWindow(); }, 10000));
                kTypedEdits[2].type(*this, *window, *fixture);
            }
            if (IsSaving(work))
                ASSERT_TRUE(window->IsSavingWorkspace());
            if (work == Work::kTypedThenDisplayLost || work == Work::kSavingThenDisplayLost) {
                EXPECT_TRUE(EndDisplay());
                return;
            }
            if (EndsByExit(work)) {
                // Taken, and the field left: the exit handler has no editor to commit.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                tree->setFocus();
            }
            if (work == Work::kSavingThenExit || work == Work::kTypedThenExit) {
                QTimer::singleShot(0, window, [exitStatus] { std::exit(exitStatus); });
                return;
            }
            if (work == Work::kSavedThenWorkerExit) {
                window->GetFixtureLibrary().MakeAhead(std::make_shared<ExitingMaker>(exitStatus), [] {});
                return;
            }
            if (work == Work::kTypedThenWriteExit) {
                // Never destroyed: the worker ends in it.
                static ExitInWrite* const exitInWrite = new ExitInWrite(exitStatus);
                (void)exitInWrite;
                QTimer::singleShot(
                    0, window, [window] { Action(*window, "actionSaveWorkspace")->trigger(); });
                return;
            }
            if (ExitsAfterRun(work)) {
                boxWatch.start(5);
                QTimer::singleShot(0, window, [window] { Action(*window, "mActionExit")->trigger(); });
                return;
            }
            if (work == Work::kTypedThenExitElsewhere || work == Work::kSavingThenExitElsewhere) {
                ExitOnAThreadOfItsOwn(exitStatus);
                return;
            }
            if (work == Work::kTypedThenDisplayThreadExit) {
                QTimer::singleShot(0, window, [] { ExitOnTheDisplayThreadWhileItIsAsked(); });
                return;
            }
            if (work != Work::kTypedWithBox && work != Work::kDiscardedThenExit) {
                sayReady();
                return;
            }
            if (work == Work::kDiscardedThenExit)
                ExitAsTheWindowHides(*window, exitStatus);
            boxWatch.start(5);
            QTimer::singleShot(0, window, [window] { Action(*window, "mActionExit")->trigger(); });
            return;
        }
    });
    driver.start(20);
    if (work == Work::kTypedThenDisplayLost || work == Work::kSavingThenDisplayLost)
        ::on_exit(ReportExitStatus, nullptr);
    const int code = velmora::run(*qApp, Run());
    if (ExitsAfterRun(work)) {
        EXPECT_EQ(code, 0);
        ExitOnAThreadOfItsOwn(exitStatus);
        AwaitTheEndByExit();
        return;
    }
    EXPECT_EQ(code, IsSaving(work) ? 0 : velmora::kWorkspaceUnsavedExitCode);
}

// A line added to the file at the path.
void Note(std::string const& path, char const* line)
{
    if (FILE* notes = std::fopen(path.c_str(), "a")) {
        std::fputs(line, notes);
        std::fclose(notes);
    }
}

// Holds a decoding as FileReadHold does, and notes in a file each ask of
// its stop once it has seen it: the ending child cannot tell the test. With
// `teardown`, the decoding then lets go of what it built for a minute, as a
// large one does under load, and notes when it is over.
class DecodingNotes : public ws_test::FileReadHold {
public:
    DecodingNotes(QString const& file, QString const& notes, bool teardown)
        : FileReadHold(file, kDecoding), mFile(file), mNotes(QFile::encodeName(notes).toStdString()),
          mTeardown(teardown)
    {
    }
    void AtStep(QString const& path, Step step, std::function<bool()> const& stopped) override
    {
        if (path == mFile && step == kDecoding && mStopSeen)
            Note(mNotes, "step\n");
        FileReadHold::AtStep(path, step, stopped);
        const bool stopSeen = path == mFile && step == kDecoding && stopped();
        if (stopSeen && !mStopSeen.exchange(true) && mTeardown) {
            std::this_thread::sleep_for(std::chrono::minutes(1));
            Note(mNotes, "teardown over\n");
        }
    }

private:
    const QString mFile;
    const std::string mNotes;
    const bool mTeardown;
    std::atomic<bool> mStopSeen{false};
};

// The fixture of Support/ManyModesFixture.h with the most modes whose file
// the size bound of fixture files admits.
std::string LargestManyModesJson()
{
    const std::size_t most = std::size_t(fixture_file::kMaxBytes);
    const std::size_t perMode = ks::test::ManyModesJson(2000).size() - ks::test::ManyModesJson(1000).size();
    for (int modes = int(most / (perMode / 1000));; modes -= 100) {
        std::string text = ks::test::ManyModesJson(modes);
        if (text.size() <= most)
            return text;
    }
}

// Holds the workspace read as ReadHold does; once asked, the reading thread
// calls exit() where it stands, as a library's code there may. On the
// window's thread, which reads the rest then, it holds nothing.
class ReaderExit : public ws_test::ReadHold {
public:
    explicit ReaderExit(std::uint32_t after)
        : ReadHold(after), mAfter(after), mWindowThread(std::this_thread::get_id())
    {
    }
    void AfterRecord(std::uint32_t done, std::atomic<bool> const& waitedFor) override
    {
        if (std::this_thread::get_id() == mWindowThread)
            return;
        ReadHold::AfterRecord(done, waitedFor);
        if (done == mAfter && mExit)
            std::exit(0);
    }
    void ExitThere()
    {
        mExit = true;
        Release();
    }

private:
    const std::uint32_t mAfter;
    const std::thread::id mWindowThread;
    std::atomic<bool> mExit{false};
};

// Holds what each save lets go of until something waits for the worker,
// and then notes in a file that it went on: a release under way lasts until
// the ending, which must wait for it before the process ends.
class ReleaseNotes : public lxe::WorkspaceWriteHold {
public:
    explicit ReleaseNotes(QString const& path) : mPath(QFile::encodeName(path).toStdString())
    {
        lxe::MemBasedFixtureStore::SetHold(this);
    }
    void BeforeWrite(std::atomic<bool> const&) override {}
    void BeforeRelease(std::atomic<bool> const& waitedFor) override
    {
        ++mHolding;
        while (!waitedFor)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --mHolding;
        if (FILE* notes = std::fopen(mPath.c_str(), "a")) {
            std::fputs("joined\n", notes);
            std::fclose(notes);
        }
    }
    bool Holding() const { return mHolding > 0; }

private:
    std::string mPath;
    std::atomic<int> mHolding{0};
};

// Signs in, adds the fixture "Typed" and types its mode's channel count
// (confirmed with Enter before an exit(), whose handlers may touch no widget),
// then ends itself as `how` says: "sigterm", "display" (its X server ended),
// "exit" (std::exit on the window's thread), "thread" (on a thread of its
// own), "sync" (on a sync thread) or "reader" (on the workspace read's
// thread, while it is held), while `state` is "idle" (the
// workspace file read whole), "read" (its read held after two records), "box"
// (a save's box waiting for that held read), "dropped" (a large fixture
// file opened and held in its read until the read is stopped), "decoding" (a
// large valid fixture of thousands of modes held in its decoding until it is
// stopped, which then ends at its next step), "teardown" (the largest fixture
// file the size bound admits held in its decoding, which once stopped takes
// a minute to let go of what it built), "released"
// (the workspace saved, and what that save let go of held in its release)
// or "waiting" (released, and Save Workspace asked after the typing: it
// waits for that release).
void AppMainWindowSessionEndTest::RunAnEnding(QString const& how, QString const& state)
{
    // Never destroyed: the read it holds may outlast every object.
    static ReaderExit* const hold = state == "read" || state == "box" ? new ReaderExit(2) : nullptr;
    static ReleaseNotes* const releases =
        state == "released" || state == "waiting" ? new ReleaseNotes(ReleaseNotesPath()) : nullptr;
    const QString largePath = DataRoot() + "/large.ksfix";
    // The largest file is written once, by the test.
    const QString manyPath = state == "teardown" ? LargestPath() : DataRoot() + "/many.json";
    const bool decoding = state == "decoding" || state == "teardown";
    static ws_test::FileReadHold* const fileHold = state == "dropped" ? new ws_test::FileReadHold(largePath)
        : decoding ? new DecodingNotes(manyPath, StepsPastTheStopPath(), state == "teardown")
                   : nullptr;
    if (state == "dropped") {
        const COMPtr<lxe::FixtureClass> large = ws_test::CheckedClass("Large");
        large->mImage = CAF::String(std::size_t(2) << 20, u'i');
        ASSERT_TRUE(large->WriteKSFIX(Fe::ToCafString(largePath)));
    }
    if (state == "decoding") {
        QFile many(manyPath);
        ASSERT_TRUE(many.open(QIODevice::WriteOnly));
        many.write(QByteArray::fromStdString(ks::test::ManyModesJson(ws_test::kModesDecodedForSeconds)));
    }
    const COMPtr<lxe::FixtureClass> sample = ws_test::CheckedClass("Typed");
    const auto end = [how] {
        if (how == "sigterm")
            ::kill(::getpid(), SIGTERM);
        else if (how == "display")
            EXPECT_TRUE(EndDisplay());
        else if (how == "thread")
            ExitOnAThreadOfItsOwn(0);
        else if (how == "sync")
            EXPECT_TRUE(ExitOnTheThreadNamed("lxe::CloudSyncT"));
        else if (how == "reader")
            hold->ExitThere();
        else
            std::exit(0);
    };
    QTimer boxWatch;
    QObject::connect(&boxWatch, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box != nullptr && box->windowTitle() == "Reading the Workspace") {
            boxWatch.stop();
            end();
        }
    });
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<AppMainWindow*>(widget);
            WorkspaceTree* tree = window != nullptr ? window->GetWorkspaceTree() : nullptr;
            if (tree == nullptr || window->GetFixtureLibraryPanel() == nullptr
                || tree->mModel->IsReading() != (hold != nullptr))
                continue;
            driver.stop();
            if (hold != nullptr)
                ASSERT_TRUE(hold->WaitHolding());
            if (fileHold != nullptr) {
                ASSERT_EQ(tree->insertFixture(state == "dropped" ? largePath : manyPath), FileInsert::kReading);
                ASSERT_TRUE(fileHold->WaitHolding());
            }
            FixtureNode* fixture =
                tree->mModel->AddWsEntryAndSelect(sample.Get(), tree->selectionModel(), false);
            if (releases != nullptr) {
                ASSERT_TRUE(window->OnSaveWorkspace());
                ASSERT_TRUE(shell_test::WaitFor(
                    [&] { return !window->IsSavingWorkspace() && releases->Holding(); }, 60000));
            }
            window->activateWindow();
            ASSERT_TRUE(shell_test::WaitFor([&] { return window->isActiveWindow(); }, 10000));
            kTypedEdits[2].type(*this, *window, *fixture);
            if (how != "sigterm" && how != "display")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (state == "box") {
                boxWatch.start(5);
                QTimer::singleShot(
                    0, window, [window] { Action(*window, "actionSaveWorkspace")->trigger(); });
            } else {
                if (state == "waiting") {
                    Action(*window, "actionSaveWorkspace")->trigger();
                    EXPECT_TRUE(window->IsSavingWorkspace());
                }
                QTimer::singleShot(0, window, end);
            }
            return;
        }
    });
    driver.start(20);
    if (ks::test::IsDesktopChild())
        ::on_exit(ReportExitStatus, nullptr);
    EXPECT_EQ(velmora::run(*qApp, Run()), 0);
}

// Signs in, waits for the workspace file's read, changes a fixture's name or
// not, then ends by SIGTERM once no file may grow past half the workspace
// file's size: a full disk for the save and for every recovery file.
void AppMainWindowSessionEndTest::RunOnAFullDisk(bool changed)
{
    std::unique_ptr<ks::test::FileSizeLimit> full;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<AppMainWindow*>(widget);
            WorkspaceTree* tree = window != nullptr ? window->GetWorkspaceTree() : nullptr;
            if (tree == nullptr || window->GetFixtureLibraryPanel() == nullptr || tree->mModel->IsReading())
                continue;
            driver.stop();
            if (changed)
                tree->mModel->GetFixtureNodes().front()->GetEditFixture().mName = CAF::String("Renamed");
            full = std::make_unique<ks::test::FileSizeLimit>(QFileInfo(Workspace()).size() / 2);
            ::kill(::getpid(), SIGTERM);
            return;
        }
    });
    driver.start(20);
    EXPECT_EQ(velmora::run(*qApp, Run()), changed ? velmora::kWorkspaceLostExitCode : 0);
}

// Signs in, waits for the workspace file's read, changes nothing and ends
// by File > Exit ("exit") or SIGTERM ("sigterm").
void AppMainWindowSessionEndTest::RunUnchanged(QString const& how)
{
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<AppMainWindow*>(widget);
            WorkspaceTree* tree = window != nullptr ? window->GetWorkspaceTree() : nullptr;
            if (tree == nullptr || window->GetFixtureLibraryPanel() == nullptr || tree->mModel->IsReading())
                continue;
            driver.stop();
            if (how == "exit")
                Action(*window, "mActionExit")->trigger();
            else
                ::kill(::getpid(), SIGTERM);
            return;
        }
    });
    driver.start(20);
    EXPECT_EQ(velmora::run(*qApp, Run()), 0);
}

// As the program does from its first line, the exit hand-over stands; a
// thread started before the window calls exit() once the start reaches the
// point: "before" the run, within the main window's "constructor" (its
// first child), or once it is "built" (before it shows). Until the point is
// built, the window's thread then waits for that exit() to end the process.
void AppMainWindowSessionEndTest::RunAnExitWhileStarting(QString const& point, int status)
{
    velmora::HandExitsOver();
    std::mutex lock;
    std::condition_variable told;
    bool asked = false;
    std::thread([&lock, &told, &asked, status] {
        std::unique_lock<std::mutex> guard(lock);
        told.wait(guard, [&asked] { return asked; });
        std::exit(status);
    }).detach();
    const auto askExit = [&] {
        const std::lock_guard<std::mutex> guard(lock);
        asked = true;
        told.notify_all();
    };
    if (point == "before") {
        askExit();
        AwaitTheEndByExit();
        return;
    }
    class InTheConstructor : public QObject {
    public:
        explicit InTheConstructor(std::function<void()> askExit) : mAskExit(std::move(askExit)) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::ChildAdded && qobject_cast<AppMainWindow*>(watched) != nullptr) {
                mAskExit();
                AwaitTheEndByExit();
            }
            return false;
        }

    private:
        std::function<void()> mAskExit;
    } inTheConstructor(askExit);
    if (point == "constructor")
        qApp->installEventFilter(&inTheConstructor);
    velmora::RunOptions options = Run();
    if (point == "built")
        options.onWindow = [&askExit](AppMainWindow&) { askExit(); };
    velmora::run(*qApp, options);
    ADD_FAILURE() << "the run ended without the exit()";
}

// A start that answers the recovery box (a watchdog ends the wait for one
// that never comes), then quits once signed in, quitting without saving when
// the save fails.
AppMainWindowSessionEndTest::Seen AppMainWindowSessionEndTest::RunAStart(bool boxExpected,
                                                                         bool quitWithoutSaving)
{
    Seen seen;
    ModalScript script;
    script.Allow(QStringLiteral("Downloading Fixture Library"));
    if (boxExpected)
        script.Then([&](QWidget& box) {
            seen.box = static_cast<QMessageBox&>(box).text();
            static_cast<QDialog&>(box).accept();
        });
    if (quitWithoutSaving)
        script.Then([](QWidget& box) { PressButton(box, QStringLiteral("Quit Without Saving")); });
    constexpr int kWatchdogTicks = 500;
    int ticks = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<AppMainWindow*>(widget);
            if (window == nullptr || window->GetFixtureLibraryPanel() == nullptr
                || (script.Answered() < (boxExpected ? 1 : 0) && ++ticks < kWatchdogTicks))
                continue;
            closer.stop();
            seen.log = LogText(*window);
            Action(*window, "mActionExit")->trigger();
            return;
        }
    });
    closer.start(20);
    EXPECT_EQ(velmora::run(*qApp, Run()), 0);
    EXPECT_TRUE(script.Done());
    return seen;
}

// Three starts: the first names the recovery file in the Status Output and
// in a box, the second in the Status Output alone, the third, after the
// user removed it, nowhere. Each ends by quitting without saving, as the
// folder is still in the workspace file's place.
void AppMainWindowSessionEndTest::RunAsTheNextStart()
{
    const QStringList recovered = RecoveryFiles();
    ASSERT_EQ(recovered.size(), 1);
    const QString recovery = Folder() + "/" + recovered.front();
    struct Start {
        const char* name;
        bool removedFirst;
        bool inABox;
        bool named;
    };
    const Start starts[] = {
        {"next start", false, true, true},
        {"the start after", false, false, true},
        {"after the user removed it", true, false, false},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        if (start.removedFirst)
            ASSERT_TRUE(QFile::remove(recovery));
        const Seen seen = RunAStart(start.inABox, true);
        EXPECT_EQ(seen.box.contains(recovery), start.inABox) << seen.box.toStdString();
        EXPECT_EQ(seen.log.contains(recovery), start.named) << seen.log.toStdString();
    }
}

// The recovery files an earlier run left beside the workspace, in the data
// root, in the home folder and in the temporary folder, none of them in the
// settings.
QStringList PlantedRecoveryFiles(QString const& workspaceFolder, QString const& dataRoot)
{
    QStringList files;
    for (QString const& folder : {workspaceFolder, dataRoot, QDir::homePath(), QDir::tempPath()})
        files << folder + "/Workspace.recovered-20240102-030405.db";
    return files;
}

// A start whose settings cannot be written (their folder lies under a file,
// as on a full disk; the servers' hosts are in the store's cache from the
// child's set-up) still names every recovery file, in the box and in the
// Status Output, with the warning that a restart removes the one in the
// temporary folder.
void AppMainWindowSessionEndTest::RunAsAStartThatCannotWriteItsSettings()
{
    const QString blocked = DataRoot() + "/config-blocker/config";
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocked);
    const QStringList planted = PlantedRecoveryFiles(Folder(), DataRoot());
    const Seen seen = RunAStart(true, false);
    for (QString const& path : planted) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(seen.box.contains(path)) << seen.box.toStdString();
        EXPECT_TRUE(seen.log.contains(path)) << seen.log.toStdString();
    }
    // One message for all four, whose note names the one a restart removes.
    EXPECT_EQ(seen.log.count("A restart of the computer removes the 1 in " + QDir::cleanPath(QDir::tempPath())
                             + ": "),
              1)
        << seen.log.toStdString();
}

// The recovery file of an exit handler armed before anything made Qt's date
// and locale statics: made later, they are gone by the time it runs (a run
// whose fixture cache could not be made has nothing else arm it again). It
// ends the process as the program's handler does.
lxe::KSFixtureLib* gLibraryAtExit = nullptr;

void WriteRecoveryAtExit(int)
{
    velmora::WriteWorkspaceRecovery(*gLibraryAtExit, false);
    std::_Exit(velmora::kWorkspaceUnsavedExitCode);
}

void AppMainWindowSessionEndTest::RunARecoveryAtExit()
{
    // Never destroyed: the process ends in the handler.
    gLibraryAtExit = new lxe::KSFixtureLib(*new QNetworkAccessManager);
    gLibraryAtExit->AddLocalFixture(ws_test::CheckedClass("Kept").Get());
    sys::RunFirstAtExit(WriteRecoveryAtExit);
    // Qt's date statics, first made now.
    EXPECT_FALSE(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd")).isEmpty());
    std::exit(0);
}

TEST_F(AppMainWindowSessionEndTest, Child)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "run as a child by the other tests of its suite";
    const QStringList parts = TakeParentFolders();
    const QString step = parts.front();
    static const std::pair<const char*, Work> kEnded[] = {
        {"end", Work::kTyped},
        {"end-box", Work::kTypedWithBox},
        {"end-large", Work::kLarge},
        {"end-inactive", Work::kTypedInAnInactiveWindow},
        {"display-lost", Work::kTypedThenDisplayLost},
        {"saving", Work::kSaving},
        {"saving-exit", Work::kSavingThenExit},
        {"saving-elsewhere", Work::kSavingThenExitElsewhere},
        {"saving-display-lost", Work::kSavingThenDisplayLost},
        {"display-thread-exit", Work::kTypedThenDisplayThreadExit},
    };
    // A step "<name>-<status>" of these ends by exit(<status>).
    static const std::pair<const char*, Work> kEndedByExit[] = {
        {"end-exit-", Work::kTypedThenExit},
        {"end-elsewhere-", Work::kTypedThenExitElsewhere},
        {"end-discarded-", Work::kDiscardedThenExit},
        {"worker-idle-", Work::kSavedThenWorkerExit},
        {"worker-write-", Work::kTypedThenWriteExit},
        {"after-run-saved-", Work::kSavedThenExitAfterRun},
        {"after-run-discarded-", Work::kDiscardedThenExitAfterRun},
    };
    const auto byExit =
        std::find_if(std::begin(kEndedByExit), std::end(kEndedByExit), [&step](auto const& entry) {
            return step.startsWith(QLatin1String(entry.first));
        });
    // As "saving...", ended while the save is held: once its first copy is
    // whole, within a fixture's copy, or between two slices of the hand-over.
    using Holds = ws_test::SliceWatch::Holds;
    static const std::pair<const char*, Holds> kHeld[] = {
        {"preparing", {1}},
        {"copying", {-1, 2, -1, true}},
        {"handing", {-1, -1, 1, true}},
    };
    Holds const* held = nullptr;
    QString asSaving = step;
    for (auto const& [prefix, holds] : kHeld) {
        if (step.startsWith(QLatin1String(prefix))) {
            held = &holds;
            asSaving = QStringLiteral("saving") + step.mid(int(std::strlen(prefix)));
        }
    }
    const auto ended = std::find_if(std::begin(kEnded), std::end(kEnded), [&asSaving](auto const& entry) {
        return asSaving == entry.first;
    });
    if (ended != std::end(kEnded))
        RunToBeEnded(ended->second, 0, held);
    else if (step == "recovery-at-exit")
        RunARecoveryAtExit();
    else if (byExit != std::end(kEndedByExit))
        RunToBeEnded(byExit->second, step.section('-', -1).toInt());
    else if (step.startsWith("start-"))
        RunAnExitWhileStarting(step.section('-', 1, 1), step.section('-', 2).toInt());
    else if (step.startsWith("unchanged-"))
        RunUnchanged(step.section('-', 1));
    else if (step == "unwritable-settings")
        RunAsAStartThatCannotWriteItsSettings();
    else if (step.startsWith("full-"))
        RunOnAFullDisk(step == "full-changed");
    else if (step.startsWith("ending-"))
        RunAnEnding(step.section('-', 1, 1), step.section('-', 2, 2));
    else
        RunAsTheNextStart();
}

// SIGTERM with a value being typed and a folder in place of the workspace
// file, also while the box of a failed close waits or typed while another
// window is the active one, and SIGHUP (the terminal that started the program
// was closed): the typed value is in a recovery file beside it, the run ends
// with a code that is not 0, and the next starts say where the file is.
TEST_F(AppMainWindowSessionEndTest, ATerminatedSessionKeepsTheTypedValueInARecoveryFile)
{
    StoreEmail(QStringLiteral("user@example.com"));
    ASSERT_TRUE(QDir().mkpath(Workspace()));
    struct Ending {
        const char* step;
        int signal;
    };
    const Ending endings[] = {
        {"end", SIGTERM}, {"end-box", SIGTERM}, {"end", SIGHUP}, {"end-inactive", SIGTERM}};
    for (const Ending& ending : endings) {
        SCOPED_TRACE(std::string(ending.step) + " " + strsignal(ending.signal));
        RemoveRecoveryFiles();
        const std::unique_ptr<QProcess> ended(StartChild(QString::fromLatin1(ending.step)));
        EXPECT_TRUE(WaitReady(*ended));
        ::kill(static_cast<pid_t>(ended->processId()), ending.signal);
        ASSERT_TRUE(ended->waitForFinished(180000));
        EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(ended->exitCode(), 0) << "the child's own checks failed";

        const QStringList recovered = RecoveryFiles();
        ASSERT_EQ(recovered.size(), 1);
        const std::unique_ptr<Fe::Fixture> fixture =
            FirstSavedFixture(QDir(Folder()).filePath(recovered.front()));
        ASSERT_NE(fixture, nullptr);
        EXPECT_EQ(fixture->GetMode(0)->mNumChannels, 20u);
        EXPECT_TRUE(QFileInfo(Workspace()).isDir());
    }

    const std::unique_ptr<QProcess> next(StartChild(QStringLiteral("next")));
    ASSERT_TRUE(next->waitForFinished(300000));
    EXPECT_EQ(next->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next->exitCode(), 0) << "the next starts' checks failed";
}

// An exit() on the window's thread (a library's or Qt's) or on a thread of
// its own with a value typed: the exit handler, or the window's thread for
// the other, saves it, and ends with exit()'s code, saying on the standard
// error that the work is kept, as a library's code may be one of the
// program's own. Where the workspace cannot be saved, the recovery file is
// named with the date and time as any other (Qt's date statics may be gone
// by then), and the program's code tells of it. Where the user chose Quit
// Without Saving, the line says the changes were not saved.
TEST_F(AppMainWindowSessionEndTest, AnExitOnAnyThreadKeepsTheTypedValueAndSaysWhere)
{
    StoreEmail(QStringLiteral("user@example.com"));
    enum class Kept { kInTheWorkspace, kInARecoveryFile, kNowhere };
    struct Case {
        const char* name;
        const char* step;
        bool workspaceSaves;
        int code;
        const char* said;
        Kept kept;
    };
    const char* const holds = "Velmora: the workspace holds the work; exit(3) ended the program.";
    const char* const recovered = "Velmora: The workspace could not be saved; its content was written to ";
    const Case cases[] = {
        {"exit(3), the program's code for lost work", "end-exit-3", true, 3, holds, Kept::kInTheWorkspace},
        {"exit(0), a folder in the workspace's place",
         "end-exit-0",
         false,
         velmora::kWorkspaceUnsavedExitCode,
         recovered,
         Kept::kInARecoveryFile},
        {"exit(3) on another thread", "end-elsewhere-3", true, 3, holds, Kept::kInTheWorkspace},
        {"exit(0) on another thread, a folder in the workspace's place",
         "end-elsewhere-0",
         false,
         velmora::kWorkspaceUnsavedExitCode,
         recovered,
         Kept::kInARecoveryFile},
        {"exit(3) after Quit Without Saving",
         "end-discarded-3",
         false,
         3,
         "Velmora: the changes of this session were not saved, as chosen; exit(3) ended the program.",
         Kept::kNowhere},
        // The window's thread does what the worker would have done.
        {"exit(3) in a job of the store's worker, idle after a save",
         "worker-idle-3",
         true,
         3,
         holds,
         Kept::kInTheWorkspace},
        {"exit(3) on the store's worker in the write of a save",
         "worker-write-3",
         true,
         3,
         holds,
         Kept::kInTheWorkspace},
        // The run's end kept the work already.
        {"exit(3) on another thread after File > Exit's save",
         "after-run-saved-3",
         true,
         3,
         holds,
         Kept::kInTheWorkspace},
        {"exit(3) on another thread after Quit Without Saving",
         "after-run-discarded-3",
         false,
         3,
         "Velmora: the changes of this session were not saved, as chosen; exit(3) ended the program.",
         Kept::kNowhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveRecoveryFiles();
        QDir(Workspace()).removeRecursively();
        QFile::remove(Workspace());
        if (!c.workspaceSaves)
            ASSERT_TRUE(QDir().mkpath(Workspace()));
        QString said;
        {
            const EnvironmentRestore sanitizer("ASAN_OPTIONS");
            // Ended from inside the event loop, with live objects on the stack.
            qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":detect_leaks=0");
            const std::unique_ptr<QProcess> ended(StartChild(QString::fromLatin1(c.step),
                                                             QProcessEnvironment::systemEnvironment(),
                                                             QProcess::ForwardedOutputChannel));
            ASSERT_TRUE(ended->waitForFinished(180000));
            said = QString::fromLocal8Bit(ended->readAllStandardError());
            EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(ended->exitCode(), c.code) << said.toStdString();
        }
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.said))) << said.toStdString();
        const QStringList recoveryFiles = RecoveryFiles();
        ASSERT_EQ(recoveryFiles.size(), c.kept == Kept::kInARecoveryFile ? 1 : 0);
        if (c.kept == Kept::kNowhere) {
            EXPECT_TRUE(QFileInfo(Workspace()).isDir());
            continue;
        }
        QString kept = Workspace();
        if (c.kept == Kept::kInARecoveryFile) {
            kept = QDir(Folder()).filePath(recoveryFiles.front());
            ExpectNamedWithTheDate(recoveryFiles.front());
        }
        const std::unique_ptr<Fe::Fixture> fixture = FirstSavedFixture(kept);
        ASSERT_NE(fixture, nullptr);
        EXPECT_EQ(fixture->GetMode(0)->mNumChannels, 20u);
    }
}

// An exit() on a thread started before the window is built, at several
// points of the start: nothing has changed yet, so nothing is written, and
// the process ends with exit()'s code and the line that says the workspace
// holds the work, rather than crash in a teardown under the start.
TEST_F(AppMainWindowSessionEndTest, AnExitWhileTheWindowIsBuiltEndsWithItsCodeAndWritesNothing)
{
    StoreEmail(QStringLiteral("user@example.com"));
    StoreWorkspaceFile(NumberedFixtures(3));
    const QByteArray before = FileBytes(Workspace());
    for (const char* point : {"before", "constructor", "built"}) {
        SCOPED_TRACE(point);
        QString said;
        {
            const EnvironmentRestore sanitizer("ASAN_OPTIONS");
            qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":detect_leaks=0");
            const std::unique_ptr<QProcess> ended(StartChild(QStringLiteral("start-%1-3").arg(point),
                                                             QProcessEnvironment::systemEnvironment(),
                                                             QProcess::ForwardedOutputChannel));
            ASSERT_TRUE(ended->waitForFinished(180000));
            said = QString::fromLocal8Bit(ended->readAllStandardError());
            EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(ended->exitCode(), 3) << said.toStdString();
        }
        EXPECT_TRUE(said.contains("Velmora: the workspace holds the work; exit(3) ended the program."))
            << said.toStdString();
        EXPECT_EQ(FileBytes(Workspace()), before);
        EXPECT_EQ(RecoveryFiles(), QStringList());
    }
}

// An exit() on Qt's X event thread while the window's thread waits for an
// answer of the display, which that thread would read: the window's thread
// cannot take the ending up, and the exit ends the process within its bound,
// saying that the changes are lost, with their code. The workspace stays as
// it was.
TEST_F(AppMainWindowSessionEndTest, AnExitTheWindowCannotTakeUpSaysTheChangesAreLost)
{
    StoreEmail(QStringLiteral("user@example.com"));
    RemoveRecoveryFiles();
    QFile::remove(Workspace());
    ks::test::DesktopRun run;
    {
        const EnvironmentRestore sanitizer("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":detect_leaks=0");
        const EnvironmentRestore threadSanitizer("TSAN_OPTIONS");
        AllowExitInASignalHandler();
        run = RunChildOnDesktop(QStringLiteral("display-thread-exit"));
    }
    EXPECT_EQ(run.exitCode, velmora::kWorkspaceLostExitCode) << run.output.toStdString();
    EXPECT_TRUE(
        run.output.contains("Velmora: The workspace could not be saved, and no recovery file could be "
                            "written: the changes of this session are lost."))
        << run.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Workspace()));
    EXPECT_EQ(RecoveryFiles(), QStringList());
}

// The exit handler's recovery file is named with the date and time also when
// Qt's date statics were made after the handler was armed, and are gone by
// the time it runs.
TEST_F(AppMainWindowSessionEndTest, TheExitHandlersRecoveryFileIsNamedWithTheDate)
{
    ASSERT_TRUE(QDir().mkpath(Folder()));
    const std::unique_ptr<QProcess> ended(StartChild(QStringLiteral("recovery-at-exit")));
    ASSERT_TRUE(ended->waitForFinished(180000));
    EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended->exitCode(), velmora::kWorkspaceUnsavedExitCode);
    const QStringList recovered =
        QDir(Folder()).entryList({QStringLiteral("Workspace.recovered*")}, QDir::Files);
    ASSERT_EQ(recovered.size(), 1);
    ExpectNamedWithTheDate(recovered.front());
    EXPECT_EQ(SavedFixtureNames(QDir(Folder()).filePath(recovered.front())),
              std::vector<std::string>{"Kept"});
}

// Two instances, neither able to save, ended in the same second: each keeps
// its own recovery file, however their writes overlap.
TEST_F(AppMainWindowSessionEndTest, TwoInstancesEndedInOneSecondKeepARecoveryFileEach)
{
    StoreEmail(QStringLiteral("user@example.com"));
    ASSERT_TRUE(QDir().mkpath(Workspace()));
    const std::unique_ptr<QProcess> first(StartChild(QStringLiteral("end-large")));
    const std::unique_ptr<QProcess> second(StartChild(QStringLiteral("end-large")));
    ASSERT_TRUE(WaitReady(*first));
    ASSERT_TRUE(WaitReady(*second));
    // Early in a second, so that both name their files within it.
    ASSERT_TRUE(shell_test::WaitFor([] { return QTime::currentTime().msec() < 100; }, 5000));
    for (QProcess* child : {first.get(), second.get()})
        ::kill(static_cast<pid_t>(child->processId()), SIGTERM);
    for (QProcess* child : {first.get(), second.get()}) {
        ASSERT_TRUE(child->waitForFinished(180000));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0) << "the child's own checks failed";
    }
    const QStringList recovered = RecoveryFiles();
    ASSERT_EQ(recovered.size(), 2) << recovered.join(' ').toStdString();
    for (QString const& name : recovered) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(SavedFixtureCount(QDir(Folder()).filePath(name)), 1u);
    }
}

// The display goes away under a session with a value being typed (the X
// server of a session ended first, or crashed), and Qt ends the process from
// inside the event loop: the typed value is kept on the way out, in the
// workspace or, where that cannot be saved, in a recovery file, which the
// exit code tells of.
TEST_F(AppMainWindowSessionEndTest, ALostDisplayKeepsTheTypedValue)
{
    StoreEmail(QStringLiteral("user@example.com"));
    struct Case {
        const char* name;
        bool workspaceSaves;
    };
    const Case cases[] = {{"the workspace saves", true}, {"a folder in the workspace's place", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveRecoveryFiles();
        QDir(Workspace()).removeRecursively();
        QFile::remove(Workspace());
        if (!c.workspaceSaves)
            ASSERT_TRUE(QDir().mkpath(Workspace()));
        ks::test::DesktopRun run;
        {
            const EnvironmentRestore sanitizer("ASAN_OPTIONS");
            // Qt ends the process with live objects on its stack.
            qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":detect_leaks=0");
            run = RunChildOnDesktop(QStringLiteral("display-lost"));
        }
        EXPECT_NE(run.exitCode, -1) << "the child did not end by itself";
        const QRegularExpressionMatch status = QRegularExpression("exit (\\d+)\n").match(run.report);
        ASSERT_TRUE(status.hasMatch()) << run.report.toStdString();
        if (c.workspaceSaves)
            EXPECT_NE(status.captured(1).toInt(), 0);
        else
            EXPECT_EQ(status.captured(1).toInt(), velmora::kWorkspaceUnsavedExitCode);

        const QStringList recovered = RecoveryFiles();
        ASSERT_EQ(recovered.size(), c.workspaceSaves ? 0 : 1);
        const QString kept = c.workspaceSaves ? Workspace() : QDir(Folder()).filePath(recovered.front());
        const std::unique_ptr<Fe::Fixture> fixture = FirstSavedFixture(kept);
        ASSERT_NE(fixture, nullptr);
        EXPECT_EQ(fixture->GetMode(0)->mNumChannels, 20u);
    }
}

// An ending while a save is under way (its write, or a slice of it, held
// until the ending), with a value typed since it began: SIGTERM, an exit() on the window's thread or on another,
// or the X server ended, each while the file is written, while the copies
// are taken (once one is whole, or within a fixture's copy), or between two
// slices in which the fixtures take the classes made for them. The ending
// waits for the write, then saves what changed since, or takes the copies
// left at once; the run ends without a crash and leaves nothing beside the
// workspace.
TEST_F(AppMainWindowSessionEndTest, AnEndingDuringASaveWaitsForItAndKeepsWhatChangedSince)
{
    StoreEmail(QStringLiteral("user@example.com"));
    struct Case {
        const char* name;
        const char* step;
        int signal; // 0: the child ends itself
        bool onDesktop;
    };
    const Case cases[] = {
        {"SIGTERM", "saving", SIGTERM, false},
        {"exit() on the window's thread", "saving-exit", 0, false},
        {"exit() on another thread", "saving-elsewhere", 0, false},
        {"the X server ended", "saving-display-lost", 0, true},
        {"SIGTERM while the copies are taken", "preparing", SIGTERM, false},
        {"exit() while the copies are taken", "preparing-exit", 0, false},
        {"exit() on another thread while the copies are taken", "preparing-elsewhere", 0, false},
        {"the X server ended while the copies are taken", "preparing-display-lost", 0, true},
        {"SIGTERM within a fixture's copy", "copying", SIGTERM, false},
        {"exit() within a fixture's copy", "copying-exit", 0, false},
        {"exit() on another thread within a fixture's copy", "copying-elsewhere", 0, false},
        {"the X server ended within a fixture's copy", "copying-display-lost", 0, true},
        {"SIGTERM while the fixtures take their classes", "handing", SIGTERM, false},
        {"exit() while the fixtures take their classes", "handing-exit", 0, false},
        {"exit() on another thread while the fixtures take their classes", "handing-elsewhere", 0, false},
        {"the X server ended while the fixtures take their classes", "handing-display-lost", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveRecoveryFiles();
        QFile::remove(Workspace());
        const EnvironmentRestore sanitizer("ASAN_OPTIONS");
        // Ended from inside the event loop, with live objects on the stack.
        if (c.signal == 0)
            qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":detect_leaks=0");
        if (c.onDesktop) {
            const ks::test::DesktopRun run = RunChildOnDesktop(QString::fromLatin1(c.step));
            EXPECT_NE(run.exitCode, -1) << "the child did not end by itself";
            EXPECT_TRUE(run.report.contains(QRegularExpression("exit \\d+\n"))) << run.report.toStdString();
        } else {
            const std::unique_ptr<QProcess> child(StartChild(QString::fromLatin1(c.step)));
            if (c.signal != 0) {
                EXPECT_TRUE(WaitReady(*child));
                ::kill(static_cast<pid_t>(child->processId()), c.signal);
            }
            ASSERT_TRUE(child->waitForFinished(180000));
            EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child->exitCode(), 0);
        }
        EXPECT_TRUE(RecoveryFiles().isEmpty());
        EXPECT_TRUE(NewFiles().isEmpty()) << NewFiles().join(' ').toStdString();
        EXPECT_EQ(SavedFixtureCount(Workspace()), std::size_t(kLargeSaved + 1));
        const QByteArray bytes = FileBytes(Workspace());
        const lxe::WorkspaceFileContent content =
            lxe::WorkspaceFile::Decode(bytes.constData(), std::size_t(bytes.size()));
        ASSERT_FALSE(content.mClasses.empty());
        EXPECT_EQ(Fe::Fixture(*content.mClasses.back()).GetMode(0)->mNumChannels, 20u);
    }
}

// Writes of the workspace file that replaced it (a rename onto its name) in
// its folder since the watch began.
class WorkspaceWrites {
public:
    explicit WorkspaceWrites(QString const& folder) : mFd(::inotify_init1(IN_NONBLOCK))
    {
        EXPECT_GE(::inotify_add_watch(mFd,
                                      QFile::encodeName(folder).constData(),
                                      IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE | IN_MODIFY),
                  0);
    }
    ~WorkspaceWrites() { ::close(mFd); }
    WorkspaceWrites(WorkspaceWrites const&) = delete;
    WorkspaceWrites& operator=(WorkspaceWrites const&) = delete;

    int Count()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = ::read(mFd, buffer, sizeof buffer)) > 0;)
            for (char const* at = buffer; at < buffer + got;) {
                auto const* event = reinterpret_cast<inotify_event const*>(at);
                const bool replaced = (event->mask & IN_MOVED_TO) != 0 && event->len > 0
                    && std::strcmp(event->name, "Workspace.db") == 0;
                mCount += replaced ? 1 : 0;
                const bool written = (event->mask & (IN_MOVED_TO | IN_CREATE | IN_MODIFY)) != 0 && event->len > 0
                    && std::strncmp(event->name, "Workspace", std::strlen("Workspace")) == 0;
                mWritten += written ? 1 : 0;
                at += sizeof(inotify_event) + event->len;
            }
        return mCount;
    }
    // Workspace files (and those made beside them) made, written to or put
    // in place since the watch began.
    int Written()
    {
        Count();
        return mWritten;
    }

private:
    int mFd;
    int mCount = 0;
    int mWritten = 0;
};

// File > Exit and the session's SIGTERM on a workspace read and not changed:
// the file holds the work, and nothing is written beside it or in its place.
TEST_F(AppMainWindowSessionEndTest, AnEndingOnAnUnchangedWorkspaceWritesNothing)
{
    StoreEmail(QStringLiteral("user@example.com"));
    const std::vector<COMPtr<lxe::FixtureClass>> stored = NumberedFixtures(6);
    for (const char* how : {"exit", "sigterm"}) {
        SCOPED_TRACE(how);
        StoreWorkspaceFile(stored);
        const QByteArray before = FileBytes(Workspace());
        WorkspaceWrites writes(Folder());
        RunChildToItsEnd(QStringLiteral("unchanged-%1").arg(how));
        EXPECT_EQ(writes.Written(), 0);
        EXPECT_EQ(FileBytes(Workspace()), before);
    }
}

// Every ending, whatever the program is doing with the workspace file: the
// session's SIGTERM, the X server ended under it, and an exit() on the
// window's thread, on a thread of a library's own and on a sync thread (the
// window's thread saves for them), each while idle, while the file is still
// read, while a save's box waits for that read, while a fixture file is read
// or decoded (the largest the size bound admits too, whose letting go of
// what it built outlasts the ending), while a save's release is under way,
// and while a save asked then waits for that release; and an exit() on the
// read's own thread while it reads.
// The value typed and every fixture of the file are in the workspace,
// written once by the ending, every release was joined before the process
// ended, and the run ends by its ending, not by a crash; an ending during a
// decoding stops it, and it decodes nothing past its stop.
TEST_F(AppMainWindowSessionEndTest, EveryEndingKeepsTheWorkWhateverTheReadIsDoing)
{
    StoreEmail(QStringLiteral("user@example.com"));
    std::vector<COMPtr<lxe::FixtureClass>> stored;
    std::vector<std::string> expected;
    for (int index = 0; index < 6; ++index) {
        expected.push_back("F" + std::to_string(index));
        stored.push_back(ws_test::CheckedClass(expected.back().c_str()));
    }
    expected.push_back("Typed");
    struct Ending {
        const char* how;
        int code;
    };
    // Qt ends a run whose display went with exit(1). The read's own thread
    // ends the run while it reads, and the window's thread reads the rest.
    const Ending endings[] = {
        {"sigterm", 0}, {"exit", 0}, {"thread", 0}, {"sync", 0}, {"display", 1}, {"reader", 0}};
    const std::vector<const char*> allStates = {
        "idle", "read", "box", "dropped", "decoding", "teardown", "released", "waiting"};
    const std::vector<const char*> readStates = {"read", "box"};
    {
        QFile largest(LargestPath());
        ASSERT_TRUE(largest.open(QIODevice::WriteOnly));
        largest.write(QByteArray::fromStdString(LargestManyModesJson()));
    }
    for (const Ending& ending : endings)
        for (const char* state : std::strcmp(ending.how, "reader") == 0 ? readStates : allStates) {
            SCOPED_TRACE(std::string(ending.how) + " while " + state);
            const bool released = std::strcmp(state, "released") == 0 || std::strcmp(state, "waiting") == 0;
            RemoveRecoveryFiles();
            QFile::remove(ReleaseNotesPath());
            QFile::remove(StepsPastTheStopPath());
            StoreWorkspaceFile(stored);
            WorkspaceWrites writes(Folder());
            const QString step = EndingStep(QString::fromLatin1(ending.how), QString::fromLatin1(state));
            int code = -1;
            {
                const EnvironmentRestore sanitizer("ASAN_OPTIONS");
                // An ending leaves live objects behind on purpose.
                qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":detect_leaks=0");
                const EnvironmentRestore threadSanitizer("TSAN_OPTIONS");
                if (std::strcmp(ending.how, "sync") == 0)
                    AllowExitInASignalHandler();
                if (std::strcmp(ending.how, "display") == 0) {
                    const ks::test::DesktopRun run = RunChildOnDesktop(step);
                    const QRegularExpressionMatch status =
                        QRegularExpression("exit (\\d+)\n").match(run.report);
                    EXPECT_TRUE(status.hasMatch()) << "no exit status: " << run.report.toStdString();
                    code = status.hasMatch() ? status.captured(1).toInt() : -1;
                } else {
                    const std::unique_ptr<QProcess> child(StartChild(step));
                    EXPECT_TRUE(child->waitForFinished(180000));
                    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
                    code = child->exitStatus() == QProcess::NormalExit ? child->exitCode() : -1;
                }
            }
            EXPECT_EQ(code, ending.code);
            // The save before the ending, and the ending's.
            const int saves = released ? 2 : 1;
            EXPECT_EQ(writes.Count(), saves);
            if (released)
                EXPECT_EQ(FileBytes(ReleaseNotesPath()).count("joined"), saves);
            EXPECT_EQ(SavedFixtureNames(Workspace()), expected);
            const QByteArray bytes = FileBytes(Workspace());
            const lxe::WorkspaceFileContent content =
                lxe::WorkspaceFile::Decode(bytes.constData(), bytes.size());
            if (content.mClasses.size() == expected.size())
                EXPECT_EQ(Fe::Fixture(*content.mClasses.back()).GetMode(0)->mNumChannels, 20u);
            EXPECT_EQ(RecoveryFiles(), QStringList());
            // The read asks once more once stopped, to drop what it decoded,
            // and the ending does not wait for it to let go of it.
            EXPECT_LE(FileBytes(StepsPastTheStopPath()).count("step"), 1) << "an ending let a decoding go on";
            EXPECT_EQ(FileBytes(StepsPastTheStopPath()).count("teardown over"), 0)
                << "the ending waited for a decoding to let go of what it built";
        }
}

// The session ends on a full disk: the save fails, and so does every
// recovery file. A run that changed nothing since the read leaves the
// workspace file as the whole work, writes nothing and ends as usual; one
// that changed something ends with the code that says the work is lost.
TEST_F(AppMainWindowSessionEndTest, AFullDiskAtTheEndKeepsOnlyWhatChangedAndSaysWhenItIsLost)
{
    StoreEmail(QStringLiteral("user@example.com"));
    const std::vector<COMPtr<lxe::FixtureClass>> stored = NumberedFixtures(6);
    for (const char* step : {"full-unchanged", "full-changed"}) {
        SCOPED_TRACE(step);
        StoreWorkspaceFile(stored);
        const QByteArray before = FileBytes(Workspace());
        RunChildToItsEnd(QString::fromLatin1(step));
        EXPECT_EQ(FileBytes(Workspace()), before);
        EXPECT_EQ(RecoveryFiles(), QStringList());
        EXPECT_EQ(QDir(DataRoot()).entryList({QStringLiteral("Workspace.recovered-*")}), QStringList());
    }
}

// A start finds the recovery files of earlier runs wherever they can go,
// also when its settings never took their paths and cannot be written now.
TEST_F(AppMainWindowSessionEndTest, AStartThatCannotWriteItsSettingsStillNamesTheRecoveryFiles)
{
    StoreEmail(QStringLiteral("user@example.com"));
    ASSERT_TRUE(QFile(DataPath(QStringLiteral("config-blocker"))).open(QIODevice::WriteOnly));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"HOME", "TMPDIR"}) {
        const QString path = DataPath(QString::fromLatin1(folder));
        ASSERT_TRUE(QDir().mkpath(path));
        environment.insert(folder, path);
    }
    {
        const EnvironmentRestore home("HOME");
        const EnvironmentRestore temporary("TMPDIR");
        qputenv("HOME", environment.value("HOME").toUtf8());
        qputenv("TMPDIR", environment.value("TMPDIR").toUtf8());
        const QByteArray empty =
            QByteArray::fromStdString(lxe::WorkspaceFile::Encode(utl::InterfaceArray<IFixtureClass>()));
        ASSERT_TRUE(QDir().mkpath(Folder()));
        for (QString const& path : PlantedRecoveryFiles(Folder(), DataRoot())) {
            QSaveFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(empty);
            ASSERT_TRUE(file.commit());
        }
    }
    const std::unique_ptr<QProcess> start(StartChild(QStringLiteral("unwritable-settings"), environment));
    ASSERT_TRUE(start->waitForFinished(300000));
    EXPECT_EQ(start->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(start->exitCode(), 0) << "the start's checks failed";
}

} // namespace
