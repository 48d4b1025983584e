// Signing in: a stored address, the sign-in dialog, a refused sign-in that
// ends the run with exit code 1 and writes nothing, "Change User", and the
// service calling back from a thread of its own.

#include "AppMainWindowTestUtil.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "source/Account/AccountFileWriter.h"
#include "source/Account/AccountService.h"
#include "source/AppRun.h"
#include "source/FeFixture.h"
#include "source/GlobalPrivilege.h"
#include "source/Views/FixtureEditorWidget.h"
#include "source/WorkspaceRecolouring.h"
#include "source/WorkspaceTree.h"
#include "source/fixturelibrarydialog.h"
#include "tests/utils/RecordingSink.h"

#include <QAbstractButton>
#include <QAction>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

using shell_test::ModalScript;

// Types the address into the sign-in dialog; OK only once it is an address.
ModalScript::Answer SignInAs(const QString& email)
{
    return [email](QWidget& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>("emailEdit");
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        edit->setText(QStringLiteral("not an address"));
        EXPECT_FALSE(ok->isEnabled());
        edit->setText(email);
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    };
}

void Reject(QWidget& dialog)
{
    static_cast<QDialog&>(dialog).reject();
}

class AppMainWindowSignInTest : public shell_test::ShellTest {
protected:
    QByteArray WriteEmptyWorkspace()
    {
        QDir().mkpath(QFileInfo(WorkspacePath()).absolutePath());
        const QByteArray bytes =
            QByteArray::fromStdString(lxe::WorkspaceFile::Encode(utl::InterfaceArray<IFixtureClass>()));
        QFile file(WorkspacePath());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return bytes;
    }
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    velmora::RunOptions Run() const
    {
        velmora::RunOptions options;
        options.shell = Options();
        options.startFramework = false;
        return options;
    }
};

TEST_F(AppMainWindowSignInTest, AStoredAddressSignsInWithoutADialog)
{
    const auto window = SignedInWindow(QStringLiteral("stored@example.com"));
    auto* label = window->findChild<QLabel*>("signInLabel");
    EXPECT_EQ(label->text(), "stored@example.com");
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->parentWidget()->parentWidget(), static_cast<QWidget*>(window->GetFixtureLibraryPanel()));
}

TEST_F(AppMainWindowSignInTest, TheDialogTakesAnAddressAndKeepsIt)
{
    ModalScript script;
    script.Allow(QStringLiteral("Downloading Fixture Library"));
    script.Then(SignInAs(QStringLiteral("new.user@example.com")));
    AppMainWindow window(nullptr, Options());
    EXPECT_TRUE(script.WaitDone());
    EXPECT_TRUE(shell_test::WaitFor(
        [&] { return window.GetEmail() == QStringLiteral("new.user@example.com"); }, 10000));
    EXPECT_TRUE(shell_test::WaitFor([&] { return window.GetFixtureLibraryPanel() != nullptr; }, 10000));
    EXPECT_EQ(account::AccountService(AccountFile()).StoredEmail(), "new.user@example.com");
    account::AccountService::WaitForWrites();
    EXPECT_EQ(QSettings(AccountFile(), QSettings::IniFormat).value("email").toString(),
              "new.user@example.com");
    // The address is the user's alone, as the preferences are.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ(QFileInfo(AccountFile()).permissions() & others, QFileDevice::Permissions());
    EXPECT_EQ(QDir(mConfig.path()).entryList({QStringLiteral("account.ini?*")}, QDir::Files | QDir::Hidden),
              QStringList());
}

TEST_F(AppMainWindowSignInTest, ACancelledSignInEndsTheRunWithExitCodeOneAndWritesNothing)
{
    const QByteArray before = WriteEmptyWorkspace();
    const QDateTime modified = QFileInfo(WorkspacePath()).lastModified();
    QString boxText;
    ModalScript script;
    script.Then(Reject);
    script.Then([&](QWidget& box) {
        boxText = static_cast<QMessageBox&>(box).text();
        EXPECT_EQ(box.windowTitle(), "Tolmira Profile");
        static_cast<QMessageBox&>(box).button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(velmora::run(*qApp, Run()), 1);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(boxText, "The sign-in was cancelled, the application will now exit");
    EXPECT_EQ(Read(WorkspacePath()), before);
    EXPECT_EQ(QFileInfo(WorkspacePath()).lastModified(), modified);
}

TEST_F(AppMainWindowSignInTest, ClosingTheWindowEndsTheRunAndSavesTheWorkspace)
{
    StoreEmail(QStringLiteral("user@example.com"));
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<AppMainWindow*>(widget))
                if (window->GetFixtureLibraryPanel() != nullptr) {
                    closer.stop();
                    window->findChild<QAction*>("mActionNew")->trigger();
                    window->findChild<QAction*>("mActionExit")->trigger();
                }
    });
    closer.start(20);
    EXPECT_EQ(velmora::run(*qApp, Run()), 0);
    const QByteArray bytes = Read(WorkspacePath());
    EXPECT_EQ(lxe::WorkspaceFile::Decode(bytes.constData(), bytes.size()).mClasses.size(), 1u);
}

// Closing with a save that fails (a folder stands where the workspace file
// goes, which no user may replace) keeps the window and asks; the answer
// decides. The sync threads of the signed-in window run meanwhile.
TEST_F(AppMainWindowSignInTest, AFailedSaveAtExitKeepsTheWindowAndAsksWithSyncThreadsRunning)
{
    struct Case {
        const char* answer;
        bool obstacleRemovedFirst; // before the answer is given
        bool windowOpen;
        int savedFixtures; // -1: nothing written
    };
    const Case cases[] = {
        {"Cancel", false, true, -1},
        {"Retry", true, false, 1},
        {"Quit Without Saving", false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        QFile::remove(WorkspacePath());
        QDir(WorkspacePath()).removeRecursively();
        const auto window = SignedInWindow();
        window->show();
        window->findChild<QAction*>("mActionNew")->trigger();
        ASSERT_TRUE(QDir().mkpath(WorkspacePath()));

        QString text;
        ModalScript script;
        script.Then([&](QWidget& box) {
            text = static_cast<QMessageBox&>(box).text();
            EXPECT_TRUE(window->isVisible()) << "the window waits for the answer";
            if (c.obstacleRemovedFirst) {
                EXPECT_TRUE(QDir(WorkspacePath()).removeRecursively());
            }
            shell_test::PressButton(box, QString::fromLatin1(c.answer));
        });
        window->findChild<QAction*>("mActionExit")->trigger();
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(text.contains(WorkspacePath())) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Is a directory"))) << text.toStdString();
        EXPECT_EQ(window->isVisible(), c.windowOpen);
        EXPECT_EQ(window->WorkspaceSettled(), !c.windowOpen);
        EXPECT_EQ(window->GetWorkspaceTree()->mModel->GetFixtureNodes().size(), 1u);
        if (c.savedFixtures < 0) {
            EXPECT_TRUE(QFileInfo(WorkspacePath()).isDir());
        } else {
            const QByteArray bytes = Read(WorkspacePath());
            EXPECT_EQ(lxe::WorkspaceFile::Decode(bytes.constData(), bytes.size()).mClasses.size(),
                      std::size_t(c.savedFixtures));
        }
        // Nothing half-written is left beside the workspace.
        EXPECT_EQ(QDir(QFileInfo(WorkspacePath()).absolutePath())
                      .entryList({QStringLiteral("Workspace.db.*")}, QDir::AllEntries | QDir::Hidden),
                  QStringList());
    }
}

// The run does not save again, nor say so in a box, once the user chose to quit without saving.
TEST_F(AppMainWindowSignInTest, QuittingWithoutSavingEndsTheRunWithExitCodeZeroAndNoSecondBoxWithSyncThreads)
{
    StoreEmail(QStringLiteral("user@example.com"));
    ModalScript script;
    script.Allow(QStringLiteral("Downloading Fixture Library"));
    script.Then([](QWidget& box) { shell_test::PressButton(box, QStringLiteral("Quit Without Saving")); });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<AppMainWindow*>(widget))
                if (window->GetFixtureLibraryPanel() != nullptr) {
                    closer.stop();
                    window->findChild<QAction*>("mActionNew")->trigger();
                    EXPECT_TRUE(QDir().mkpath(WorkspacePath()));
                    window->findChild<QAction*>("mActionExit")->trigger();
                }
    });
    closer.start(20);
    EXPECT_EQ(velmora::run(*qApp, Run()), 0);
    EXPECT_EQ(script.Answered(), 1);
    EXPECT_TRUE(QFileInfo(WorkspacePath()).isDir());
}

// The disk fills while the workspace is saved at exit: run in a child
// process, whose file-size limit stands in for the full disk. The program
// must turn the limit's signal into a failed write: the box names the reason,
// no temporary file stays, and Retry once there is room saves.
TEST_F(AppMainWindowSignInTest, AFullDiskAtExitIsReportedAndRetriedInAChildWithSyncThreads)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_FULL_DISK_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AppMainWindowSignInTest.FullDiskChildWithSyncThreads")});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the child was ended by a signal";
    EXPECT_EQ(child.exitCode(), 0);
}

TEST_F(AppMainWindowSignInTest, FullDiskChildWithSyncThreads)
{
    if (qEnvironmentVariableIsEmpty("VELMORA_FULL_DISK_CHILD"))
        GTEST_SKIP() << "run as the child of AFullDiskAtExitIsReportedAndRetriedInAChildWithSyncThreads";
    StoreEmail(QStringLiteral("user@example.com"));
    const QByteArray before = WriteEmptyWorkspace();
    rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    QString text;
    QStringList leftBeside;
    ModalScript script;
    script.Allow(QStringLiteral("Downloading Fixture Library"));
    script.Then([&](QWidget& box) {
        text = static_cast<QMessageBox&>(box).text();
        leftBeside = QDir(QFileInfo(WorkspacePath()).absolutePath())
                         .entryList({QStringLiteral("Workspace.db.*")}, QDir::AllEntries | QDir::Hidden);
        EXPECT_EQ(Read(WorkspacePath()), before) << "the old file stays whole";
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
        shell_test::PressButton(box, QStringLiteral("Retry"));
    });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<AppMainWindow*>(widget))
                if (window->GetFixtureLibraryPanel() != nullptr) {
                    closer.stop();
                    window->findChild<QAction*>("mActionNew")->trigger();
                    rlimit full = unlimited;
                    full.rlim_cur = std::min<rlim_t>(before.size() + 16, unlimited.rlim_max);
                    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
                    window->findChild<QAction*>("mActionExit")->trigger();
                }
    });
    closer.start(20);
    EXPECT_EQ(velmora::run(*qApp, Run()), 0);
    EXPECT_EQ(script.Answered(), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("File too large"))) << text.toStdString();
    EXPECT_EQ(leftBeside, QStringList());
    const QByteArray bytes = Read(WorkspacePath());
    EXPECT_EQ(lxe::WorkspaceFile::Decode(bytes.constData(), bytes.size()).mClasses.size(), 1u);
}

// An exit() on the window's thread while a sign-out's write of the account
// file is held: the exit handler waits for the write, so the file ends
// signed out, whole. Held until the exit has begun and a while after, so an
// exit that does not wait ends the child first.
TEST_F(AppMainWindowSignInTest, AnExitDuringAnAccountWriteWaitsForIt)
{
    QTemporaryDir folder;
    const QString account = folder.path() + QStringLiteral("/account.ini");
    {
        QSettings stored(account, QSettings::IniFormat);
        stored.setValue(QStringLiteral("email"), QStringLiteral("user@example.com"));
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_ACCOUNT_EXIT_CHILD"), account);
    // Ended from inside the event loop, with live objects on the stack.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       qEnvironmentVariable("ASAN_OPTIONS") + ":detect_leaks=0");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AppMainWindowSignInTest.AccountExitChild")});
    ASSERT_TRUE(child.waitForFinished(180000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the child was ended by a signal";
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_FALSE(QSettings(account, QSettings::IniFormat).contains(QStringLiteral("email")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"account.ini"});
}

TEST_F(AppMainWindowSignInTest, AccountExitChild)
{
    if (qEnvironmentVariableIsEmpty("VELMORA_ACCOUNT_EXIT_CHILD"))
        GTEST_SKIP() << "run as the child of AnExitDuringAnAccountWriteWaitsForIt";
    static std::atomic<bool> exitBegun{false};
    account::AccountFileWriter::SetBeforeWrite([] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!exitBegun && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::seconds(2));
    });
    velmora::RunOptions options = Run();
    options.shell.accountFile = qEnvironmentVariable("VELMORA_ACCOUNT_EXIT_CHILD");
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&driver] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<AppMainWindow*>(widget))
                if (window->GetFixtureLibraryPanel() != nullptr) {
                    driver.stop();
                    window->GetAccountService().SignOut([](account::RequestResult const&) {});
                    exitBegun = true;
                    std::exit(0);
                }
    });
    driver.start(20);
    velmora::run(*qApp, options);
    ADD_FAILURE() << "the run ended without the exit";
}

TEST_F(AppMainWindowSignInTest, TheRunShowsTheEditorsPanelForANewFixture)
{
    StoreEmail(QStringLiteral("user@example.com"));
    std::string panelClass;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<AppMainWindow*>(widget))
                if (window->GetFixtureLibraryPanel() != nullptr) {
                    driver.stop();
                    window->findChild<QAction*>("mActionNew")->trigger();
                    if (FixtureEditorWidget* panel = window->GetEditorPanel())
                        panelClass = panel->metaObject()->className();
                    window->findChild<QAction*>("mActionExit")->trigger();
                }
    });
    driver.start(20);
    EXPECT_EQ(velmora::run(*qApp, Run()), 0);
    EXPECT_EQ(panelClass, "FixtureWidget");
}

// The window shows while the workspace is read, on a thread of its own:
// when it is shown nothing of the file need have been taken, and every
// fixture comes into the tree afterwards.
TEST_F(AppMainWindowSignInTest, TheWindowShowsBeforeTheWorkspaceIsRead)
{
    StoreEmail(QStringLiteral("user@example.com"));
    std::vector<COMPtr<lxe::FixtureClass>> made;
    for (int index = 0; index < 3; ++index) {
        Fe::Fixture fixture("user@example.com");
        fixture.mName = CAF::String("Fixture " + std::to_string(index));
        made.emplace_back(fixture.ToFixtureClass());
    }
    StoreWorkspaceFile(made);

    bool readingWhenShown = false;
    std::size_t shown = 0;
    velmora::RunOptions options = Run();
    options.onWindow = [&](AppMainWindow& window) {
        TreeWorkSpaceModel* model = window.GetWorkspaceTree()->mModel;
        readingWhenShown = model->IsReading();
        QObject::connect(model, &TreeWorkSpaceModel::ReadEnded, &window, [&window, model, &shown] {
            shown = model->GetFixtureNodes().size();
            QTimer::singleShot(0, &window, [&window] { window.close(); });
        });
    };
    EXPECT_EQ(velmora::run(*qApp, options), 0);
    EXPECT_TRUE(readingWhenShown);
    EXPECT_EQ(shown, 3u);
}

TEST_F(AppMainWindowSignInTest, ChangeUserSavesFirstAndDropsThePrivilegeUntilTheNextSignIn)
{
    GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", true);
    const auto window = SignedInWindow(QStringLiteral("admin@tolmiragroup.com"));
    ASSERT_TRUE(privilege::IsAdmin());
    window->findChild<QAction*>("mActionNew")->trigger();

    ModalScript script;
    script.Allow(QStringLiteral("Downloading Fixture Library"));
    script.Then(SignInAs(QStringLiteral("user@example.com")));
    window->findChild<QAction*>("mChangeUserAction")->trigger();
    EXPECT_TRUE(privilege::IsLimitedUser());
    EXPECT_TRUE(window->GetEmail().isEmpty());
    EXPECT_FALSE(window->menuBar()->isEnabled());
    EXPECT_FALSE(window->findChild<QAction*>("mActionNew")->isEnabled());
    EXPECT_EQ(window->findChild<QLabel*>("signInLabel")->text(), "Not connected");
    const QByteArray saved = Read(WorkspacePath());
    EXPECT_EQ(lxe::WorkspaceFile::Decode(saved.constData(), saved.size()).mClasses.size(), 1u);

    EXPECT_TRUE(script.WaitDone());
    EXPECT_TRUE(
        shell_test::WaitFor([&] { return window->GetEmail() == QStringLiteral("user@example.com"); }, 10000));
    EXPECT_TRUE(privilege::IsLimitedUser());
    EXPECT_FALSE(window->findChild<QAction*>("mCloudSettingsAction")->isVisible());
}

// The service may call back on a thread of its own; the window is reached
// only through the queued sign-in signal.
TEST_F(AppMainWindowSignInTest, ASignInCallbackFromAnotherThreadIsHandledOnTheGuiThread)
{
    StoreEmail(QStringLiteral("thread@example.com"));
    AppMainWindow window(nullptr, Options());
    account::AccountService& service = window.GetAccountService();
    std::thread worker([&service] { service.ProcessRequestResults(); });
    worker.join();
    EXPECT_TRUE(window.GetEmail().isEmpty());
    EXPECT_TRUE(shell_test::WaitFor([&] { return window.GetEmail() == QStringLiteral("thread@example.com"); },
                                    10000));
    EXPECT_TRUE(shell_test::WaitFor([&] { return window.GetFixtureLibraryPanel() != nullptr; }, 10000));
}

// Rows painted a colour no check gives show which rows a colouring reached.
class SignInColouringTest : public AppMainWindowSignInTest {
protected:
    static constexpr int kRows = 3 * WorkspaceRecolouring::kSliceRows + 50;

    std::unique_ptr<AppMainWindow> WindowWithRows()
    {
        std::vector<COMPtr<lxe::FixtureClass>> made;
        for (int index = 0; index < kRows; ++index) {
            Fe::Fixture fixture("user@example.com");
            fixture.mName = CAF::String("Fixture " + std::to_string(index));
            made.emplace_back(fixture.ToFixtureClass());
        }
        StoreWorkspaceFile(made);
        auto window = SignedInWindow();
        // The tree fills once it is painted.
        window->show();
        TreeWorkSpaceModel& model = Model(*window);
        EXPECT_TRUE(shell_test::WaitFor(
            [&] { return !model.IsReading() && model.GetRootItem()->rowCount() == kRows; }, 60000));
        // The first sign-in's colouring may still run: it reaches every stale row before it ends.
        PaintStale(model);
        shell_test::WaitFor([&] { return StaleRows(model) == 0; }, 2000);
        return window;
    }
    static TreeWorkSpaceModel& Model(AppMainWindow& window) { return *window.GetWorkspaceTree()->mModel; }
    static void PaintStale(TreeWorkSpaceModel& model)
    {
        for (int row = 0; row < model.GetRootItem()->rowCount(); ++row)
            model.GetRootItem()->child(row)->setData(QBrush(Qt::blue), Qt::BackgroundRole);
    }
    static int StaleRows(TreeWorkSpaceModel& model)
    {
        int stale = 0;
        for (int row = 0; row < model.GetRootItem()->rowCount(); ++row)
            stale += model.GetRootItem()->child(row)->data(Qt::BackgroundRole).value<QBrush>().color()
                == QColor(Qt::blue);
        return stale;
    }
    // Turns the event loop one pass at a time until no row is stale: the most
    // rows one pass coloured, the step's own call included.
    static int MostRowsInOnePass(TreeWorkSpaceModel& model, std::function<void()> const& step)
    {
        PaintStale(model);
        int stale = StaleRows(model);
        int most = 0;
        step();
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const int now = StaleRows(model);
            most = std::max(most, stale - now);
            stale = now;
            if (stale == 0 || clock.elapsed() > 60000)
                break;
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(stale, 0);
        return most;
    }
};

// Each row costs a check and two cache look-ups: all of them at once held the
// window for a quarter of a second per 10,000 fixtures.
TEST_F(SignInColouringTest, EveryConnectionColoursTheRowsASliceAtATime)
{
    const QString email = QStringLiteral("user@example.com");
    struct Case {
        const char* name;
        std::function<void(AppMainWindow&, ModalScript&)> step;
    };
    const Case cases[] = {
        {"sign-in", [&](AppMainWindow& window, ModalScript&) { emit window.ProfileLogin(email); }},
        {"Change User",
         [&](AppMainWindow& window, ModalScript& script) {
             script.Then(SignInAs(email));
             window.findChild<QAction*>("mChangeUserAction")->trigger();
         }},
        {"another server",
         [](AppMainWindow& window, ModalScript& script) {
             script.Then([](QWidget& dialog) {
                 dialog.findChild<QRadioButton*>("rbServer3")->setChecked(true);
                 dialog.findChild<QPushButton*>("okButton")->click();
             });
             window.findChild<QAction*>("mCloudSettingsAction")->trigger();
         }},
    };
    const auto window = WindowWithRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalScript script;
        script.Allow(QStringLiteral("Downloading Fixture Library"));
        const int most = MostRowsInOnePass(Model(*window), [&] { c.step(*window, script); });
        EXPECT_GT(most, 0);
        EXPECT_LE(most, WorkspaceRecolouring::kSliceRows);
        EXPECT_TRUE(script.WaitDone());
    }
}

// Rows deleted while the colouring runs move the rows after them up: none of those is passed over.
TEST_F(SignInColouringTest, RowsDeletedWhileTheRowsAreColouredLeaveNoneStale)
{
    const auto window = WindowWithRows();
    TreeWorkSpaceModel& model = Model(*window);
    constexpr int kDeleted = 20;
    struct Case {
        const char* name;
        bool fromTop; // else half above the first row not coloured yet, half below
    } const cases[] = {{"above", true}, {"across", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintStale(model);
        const int rows = model.GetRootItem()->rowCount();
        emit window->ProfileLogin(QStringLiteral("user@example.com"));
        QElapsedTimer clock;
        clock.start();
        // A slice is bounded by time as well as rows: a busy machine colours fewer per slice.
        while (rows - StaleRows(model) < kDeleted && clock.elapsed() < 60000)
            QCoreApplication::processEvents();
        const int coloured = rows - StaleRows(model);
        ASSERT_GE(coloured, kDeleted);
        ASSERT_LT(coloured, rows - WorkspaceRecolouring::kSliceRows);
        model.GetRootItem()->removeRows(c.fromTop ? 0 : coloured - kDeleted / 2, kDeleted);
        EXPECT_TRUE(shell_test::WaitFor([&] { return StaleRows(model) == 0; }, 60000))
            << StaleRows(model) << " rows stale";
    }
}

// Holds the account file's writer before its first write until released, or
// until an ending has begun, or for a minute at most. A write made on the
// thread that asked for it is only noted, so that such a fault fails the test
// instead of hanging it.
class HeldAccountWrites {
public:
    explicit HeldAccountWrites(std::atomic<bool> const* endingBegun = nullptr)
        : mEndingBegun(endingBegun), mAsker(std::this_thread::get_id())
    {
        account::AccountFileWriter::SetBeforeWrite([this] { Hold(); });
    }
    ~HeldAccountWrites()
    {
        Release();
        account::AccountFileWriter::WaitForWrites();
        account::AccountFileWriter::SetBeforeWrite(nullptr);
    }
    HeldAccountWrites(HeldAccountWrites const&) = delete;
    HeldAccountWrites& operator=(HeldAccountWrites const&) = delete;

    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::minutes(1), [this] { return mReached; });
    }
    void Release()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mReleased = true;
        mChanged.notify_all();
    }
    bool WrittenByTheAsker()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mByAsker;
    }

private:
    void Hold()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        const bool first = !mReached;
        mReached = true;
        mChanged.notify_all();
        if (std::this_thread::get_id() == mAsker) {
            mByAsker = true;
            return;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // An ending's wait does not tell: it is looked at between short waits.
        while (first && !mReleased && !(mEndingBegun != nullptr && *mEndingBegun)
               && std::chrono::steady_clock::now() < until)
            mChanged.wait_for(lock, std::chrono::milliseconds(2));
    }

    std::atomic<bool> const* mEndingBegun;
    const std::thread::id mAsker;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mReached = false;
    bool mReleased = false;
    bool mByAsker = false;
};

QString AddressInFile(QString const& path)
{
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("email")).toString();
}

class AccountFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mService.SetRequestProcessedCallback([this] { mService.ProcessRequestResults(); });
    }
    // Signs in through the dialog; true once the service has answered.
    bool SignIn(QString const& email)
    {
        ModalScript script;
        script.Then(SignInAs(email));
        bool answered = false;
        mService.SignIn([&answered](account::RequestResult const&) { answered = true; });
        return script.WaitDone() && shell_test::WaitFor([&answered] { return answered; });
    }

    QTemporaryDir mFolder;
    const QString mPath = mFolder.path() + QStringLiteral("/account.ini");
    account::AccountService mService{mPath};
};

// A sign-in and a sign-out right after it, while the sign-in's write is under
// way: neither waits for the disk, a read at any moment sees the latest, and
// the file ends signed out.
TEST_F(AccountFileTest, ASignInThenASignOutInQuickSuccessionEndSignedOut)
{
    HeldAccountWrites held;
    ASSERT_TRUE(SignIn(QStringLiteral("quick@example.com")));
    ASSERT_TRUE(held.WaitHeld());
    EXPECT_FALSE(held.WrittenByTheAsker()) << "the sign-in waited for the disk";
    EXPECT_EQ(mService.StoredEmail(), "quick@example.com") << "a read while the write is held";
    bool signedOut = false;
    mService.SignOut(
        [&signedOut](account::RequestResult const& result) { signedOut = result.error.empty(); });
    EXPECT_TRUE(shell_test::WaitFor([&signedOut] { return signedOut; }));
    EXPECT_EQ(mService.StoredEmail(), QString());

    held.Release();
    account::AccountService::WaitForWrites();
    EXPECT_EQ(AddressInFile(mPath), QString());
    EXPECT_EQ(mService.StoredEmail(), QString());
    EXPECT_TRUE(QFile::exists(mPath)) << "the sign-in's write came first";
}

// The run's end (the service goes with the window) and an exit() (which
// waits through the program's exit handler) find the address written whole.
TEST(AccountFileEndingTest, AnEndingDuringAWriteWaitsForItAndLeavesTheFileWhole)
{
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<account::AccountService>&)> end;
    };
    const Case cases[] = {
        {"the service's end", [](std::unique_ptr<account::AccountService>& service) { service.reset(); }},
        {"an exit",
         [](std::unique_ptr<account::AccountService>&) { account::AccountService::WaitForWrites(); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/account.ini");
        {
            QSettings before(path, QSettings::IniFormat);
            before.setValue(QStringLiteral("email"), QStringLiteral("before@example.com"));
        }
        auto service = std::make_unique<account::AccountService>(path);
        std::atomic<bool> endingBegun{false};
        HeldAccountWrites held(&endingBegun);
        ModalScript script;
        script.Then(SignInAs(QStringLiteral("after@example.com")));
        service->SignIn([](account::RequestResult const&) {});
        ASSERT_TRUE(script.WaitDone());
        ASSERT_TRUE(held.WaitHeld());

        endingBegun = true;
        c.end(service);
        EXPECT_EQ(AddressInFile(path), "after@example.com");
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"account.ini"})
            << "no file of a write cut short";
    }
}

TEST(AccountServiceTest, AddressesAreCheckedBeforeTheyAreKept)
{
    for (const char* good : {"a@b.co", "first.last+tag@sub.example.org"})
        EXPECT_TRUE(account::AccountService::IsValidEmail(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "plain", "a@b", "a b@c.de", "a@b..c", "@b.co", "a@@b.co", "a@b.co\n"})
        EXPECT_FALSE(account::AccountService::IsValidEmail(QString::fromLatin1(bad))) << bad;
}

// An address kept in Qt's binary form is no address: nobody is signed in (the
// sign-in box asks), with a warning, and the file's other keys still read.
TEST(AccountServiceTest, AnAddressInQtsBinaryFormSignsNobodyIn)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/account.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nemail=@Variant(\\0\\0\\0\\x9\\x7f\\xff\\xff\\xff)\n");
    file.close();
    auto sink = std::make_shared<settingstest::RecordingSink>();
    spdlog::default_logger()->sinks().push_back(sink);
    account::AccountService service(path);
    std::optional<account::RequestResult> answer;
    service.SetRequestProcessedCallback([&service] { service.ProcessRequestResults(); });
    service.GetUserDetails([&answer](account::RequestResult const& result) { answer = result; });
    EXPECT_TRUE(shell_test::WaitFor([&] { return answer.has_value(); }));
    spdlog::default_logger()->sinks().pop_back();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->details.has_value());
    const std::vector<std::string> warnings = sink->Take();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings.front().find("is stored in a binary form that is not read: nobody is signed in"),
              std::string::npos)
        << warnings.front();
}

} // namespace

namespace {

// The key of the enciphered fixture text comes from the settings before anything reads fixtures.
TEST(AppRunTest, TheCipherKeyComesFromTheSettings)
{
    Fe::Fixture fixture("user@example.com");
    const COMPtr<lxe::FixtureClass> fixtureClass(fixture.ToFixtureClass());
    const CAF::String standard = fixtureClass->AsEncryptedHex();
    QByteArray other(32, '\x5a');
    GlobalSettings::setValue<QByteArray>("FixtureCipherKey", other);
    velmora::ApplyFixtureCipherKey();
    EXPECT_FALSE(fixtureClass->AsEncryptedHex() == standard);
    // A key of another length is no key: the one in use stays.
    GlobalSettings::setValue<QByteArray>("FixtureCipherKey", QByteArray(5, 'x'));
    velmora::ApplyFixtureCipherKey();
    EXPECT_FALSE(fixtureClass->AsEncryptedHex() == standard);
    GlobalSettings::setValue<QByteArray>(
        "FixtureCipherKey",
        QByteArray(reinterpret_cast<const char*>(lxe::kDefaultFixtureCipherKey.data()), 32));
    velmora::ApplyFixtureCipherKey();
    EXPECT_TRUE(fixtureClass->AsEncryptedHex() == standard);
}

} // namespace
