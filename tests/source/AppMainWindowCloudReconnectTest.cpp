// Reconnecting while cloud work runs, through the real window and loopback
// servers: a transfer or removal is waited for (or stopped, with a message)
// before "Change User" or "Change Active Server" replaces the connection, and a
// folder upload keeps the server and the user it started with.

#include "AppMainWindowTestUtil.h"
#include "CloudCommandsTestUtil.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/CefFixtureTestUtil.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "source/GlobalPrivilege.h"
#include "source/OutputWindow.h"
#include "source/WorkspaceTree.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <string>
#include <vector>

namespace {

using ks::test::Fault;
using shell_test::ModalScript;

// Signing in with this address gives the window administrator rights (AdminWindow checks IsAdmin).
// It is also the owner the workspace must record after a transfer.
constexpr char kAdmin[] = "admin@tolmiragroup.com";
// Title of the box that holds a reconnect until running cloud work ends; Finishing expects this
// title.
constexpr char kFinishing[] = "Finishing Cloud Transfer";
// Title of the cache download box. The scripts let it pass because signing in or changing server
// may fetch a cache.
constexpr char kDownloading[] = "Downloading Fixture Library";

// Searches the whole output-view text, so a message counts wherever it appears.
bool Has(AppMainWindow& window, std::string const& text)
{
    return shell_test::LogText(window).toStdString().find(text) != std::string::npos;
}

// Answers the server settings dialog: checks the radio button with that object name and presses
// okButton.
ModalScript::Answer ChooseServer(char const* button)
{
    return [button](QWidget& dialog) {
        dialog.findChild<QRadioButton*>(QString::fromLatin1(button))->setChecked(true);
        dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    };
}

// Answers the sign-in dialog by entering the address and pressing its OK button.
ModalScript::Answer SignInWithAddress(QString const& email)
{
    return [email](QWidget& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("emailEdit"))->setText(email);
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
}

// The box that waits for the transfer; stop presses its Stop button, else it
// is left to close itself when the work ends.
ModalScript::Answer Finishing(bool stop, bool& seen)
{
    // seen is set before the expectation, so the caller can tell a missing box from a wrong one.
    // Without stop the box is left alone.
    return [stop, &seen](QWidget& box) {
        seen = box.windowTitle() == QLatin1String(kFinishing);
        EXPECT_TRUE(seen) << box.windowTitle().toStdString();
        if (stop)
            box.findChild<QPushButton*>()->click();
    };
}

// Fixture for tests over three loopback servers, indexed 0 to 2.
class AppMainWindowCloudReconnectTest : public shell_test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", true);
        // Every server knows Acme and starts with an empty request log, so Uploads counts only the
        // requests a test causes.
        for (int index = 0; index < 3; ++index) {
            ServerAt(index).Model().AddManufacturer(QStringLiteral("Acme"));
            ServerAt(index).Https().ClearLog();
        }
    }
    void TearDown() override
    {
        // Faults are cleared so held replies do not carry into the next test. The privilege is a
        // global that the administrator sign-in raised, so it is put back to limited.
        for (int index = 0; index < 3; ++index)
            ServerAt(index).Https().ClearFaults();
        privilege::gGlobalPrivilege = privilege::kLimitedUser;
        ShellTest::TearDown();
    }

    // An administrator's window whose selected cache knows the manufacturer.
    std::unique_ptr<AppMainWindow> AdminWindow()
    {
        // Lives until the window is returned, letting the download box through while the window
        // signs in.
        ModalScript downloads;
        downloads.Allow(QString::fromLatin1(kDownloading));
        auto window = SignedInWindow(QString::fromLatin1(kAdmin));
        EXPECT_TRUE(privilege::IsAdmin());
        // Uploads and conversions name Acme, so this waits until the selected cache has it.
        EXPECT_TRUE(shell_test::WaitFor(
            [&] { return window->GetFixtureLibrary().ManufacturerExistsCloud(QStringLiteral("Acme")); }));
        return window;
    }

    // The upload requests logged by the server at that index.
    static std::vector<std::string> Uploads(int server)
    {
        return cloud_cmd_test::UploadRequests(ServerAt(server).Https());
    }

    // True when any live fixture on that server has the GUID's text.
    static bool ServerHas(int server, sys::ClassId const& guid)
    {
        for (auto const& fixture : ServerAt(server).Model().LiveFixtures())
            if (fixture.guid == QString::fromLatin1(guid.c_str()))
                return true;
        return false;
    }

    // The workspace file's classes by GUID text, with their owners.
    std::map<std::string, std::string> SavedOwners() const
    {
        QFile file(WorkspacePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Keyed by GUID text, so a class saved twice appears once; the test checks that key's
        // count and owner.
        std::map<std::string, std::string> owners;
        for (auto const& fixtureClass : lxe::WorkspaceFile::Decode(bytes.constData(), bytes.size()).mClasses)
            owners[lxe::ClassIdOf(fixtureClass.Get()).c_str()] = fixtureClass->mUserName;
        return owners;
    }
};

// What the user did, what the box answered, what must reach the server.
struct ReconnectCase {
    char const* name;
    bool changeUser; // else "Change Active Server" to Dev
    bool removal; // else Transfer All
    // Press Stop in the finishing box instead of waiting for the work.
    bool stop;
    // Texts that must all appear in the output view.
    std::vector<char const*> messages;
    bool onServer; // the fixture is on the server afterwards
};

TEST_F(AppMainWindowCloudReconnectTest, AReconnectFinishesOrEndsTheRunningWorkAndSaysSo)
{
    // A waited transfer leaves the fixture on the server. A stopped one reports one unconfirmed
    // fixture and leaves nothing. A removal, waited for or stopped, ends with the fixture gone.
    const std::vector<ReconnectCase> cases = {
        {"change user, transfer waited for",
         true,
         false,
         false,
         {"Fixture Upload: Done", "End of Transfer"},
         true},
        {"change server, transfer stopped",
         false,
         false,
         true,
         {"End of Transfer",
          "Operation Failed",
          "Transfer stopped, the connection is being replaced: 1 fixture(s) not confirmed by the server"},
         false},
        {"change server, removal waited for", false, true, false, {"Fixture Remove: Done"}, false},
        {"change user, removal stopped",
         true,
         true,
         true,
         {"Removal stopped, the connection is being replaced: 1 removal(s) not confirmed by the server"},
         false},
    };
    for (ReconnectCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a workspace file and with the Public server selected; the held
        // request is then watched on server 1.
        QFile::remove(WorkspacePath());
        GlobalSettings::setValue<int>("FixtureCloudServerIndex", CloudServer::Public);
        // Owned by someone else: the preparation makes it the administrator's and saves the workspace.
        const auto fixture = cloud_cmd_test::Fixture(c.name, "Acme", "ann@example.com");
        if (c.removal)
            cloud_cmd_test::Seed(ServerAt(1).Model(), *fixture, 1);
        const auto window = AdminWindow();
        WorkspaceTree& tree = *window->GetWorkspaceTree();
        // Selects the fixture in the workspace tree so the command acts on it.
        tree.mModel->AddWsEntryAndSelect(ws_test::ClassOf(*fixture).Get(), tree.selectionModel(), false);
        // Cleared after sign-in so the wait below sees only this command's requests.
        ServerAt(1).Https().ClearLog();
        // The reply that keeps the work open: the class before an upload, the removal itself.
        const QByteArray held = c.removal ? "/index.php/fixture/remove" : "/index.php/fixtureclass/add";
        // The 3000 ms delay keeps the work running while the reconnect is asked for.
        ServerAt(1).Https().AddFault(held, Fault::Delay(3000));
        window->findChild<QAction*>(c.removal ? "mActionRemoveFromCloud" : "mTransferAllToCloud")->trigger();
        // The held request has arrived, so the work is under way.
        ASSERT_TRUE(shell_test::WaitFor([&] {
            for (auto const& request : ServerAt(1).Https().Log())
                if (request.path == held)
                    return true;
            return false;
        }));

        bool boxSeen = false;
        // Steps answer dialogs in order: the download box may pass at any time, then comes the
        // sign-in or server dialog, then the finishing box.
        ModalScript script;
        script.Allow(QString::fromLatin1(kDownloading));
        if (c.changeUser)
            script.Then(SignInWithAddress(QString::fromLatin1(kAdmin)));
        else
            script.Then(ChooseServer("rbServer3"));
        script.Then(Finishing(c.stop, boxSeen));
        window->findChild<QAction*>(c.changeUser ? "mChangeUserAction" : "mCloudSettingsAction")->trigger();
        // All steps ran, the window is signed in again as the administrator, and the finishing box
        // was the one shown.
        EXPECT_TRUE(script.WaitDone());
        EXPECT_TRUE(shell_test::WaitFor([&] { return window->GetEmail() == QLatin1String(kAdmin); }));
        EXPECT_TRUE(boxSeen);
        for (char const* message : c.messages)
            EXPECT_TRUE(Has(*window, message)) << message << "\n" << shell_test::LogText(*window).toStdString();
        // Nothing more happens afterwards: the old connection's requests are over.
        QTest::qWait(3500);
        // The 3500 ms wait outlasts the 3000 ms delay, so the server's state is final here.
        EXPECT_EQ(ServerHas(1, fixture->mGuid), c.onServer);
        if (!c.removal) {
            // Only transfers save the workspace. It must hold the sent GUID once, now owned by the
            // administrator instead of its first owner.
            const auto owners = SavedOwners();
            EXPECT_EQ(owners.count(fixture->mGuid.c_str()), 1u) << "the workspace holds the GUID sent";
            EXPECT_EQ(owners.at(fixture->mGuid.c_str()), kAdmin);
        }
        // Server 2 is the one rbServer3 chooses; a user change leaves it unused as well.
        EXPECT_TRUE(Uploads(2).empty()) << "nothing reaches the newly chosen server";
        // The fault is cleared before the next case adds its own.
        ServerAt(1).Https().ClearFaults();
    }
}

// Closing the program while an upload runs ends it while the message log is
// still whole; nothing of the window is used after it is gone.
TEST_F(AppMainWindowCloudReconnectTest, ClosingTheWindowDuringATransferEndsIt)
{
    auto window = AdminWindow();
    const auto fixture = cloud_cmd_test::Fixture("Closing", "Acme", kAdmin);
    WorkspaceTree& tree = *window->GetWorkspaceTree();
    tree.mModel->AddWsEntryAndSelect(ws_test::ClassOf(*fixture).Get(), tree.selectionModel(), false);
    ServerAt(1).Https().AddFault("/index.php/fixtureclass/add", Fault::Delay(2000));
    window->findChild<QAction*>("mTransferToCloud")->trigger();
    // Two upload requests have reached server 1 and the class reply is held 2000 ms, so the
    // transfer is still pending.
    ASSERT_TRUE(shell_test::WaitFor([&] { return Uploads(1).size() == 2; }));
    lxe::CloudDB* cloud = window->GetFixtureLibrary().GetCloud();
    ASSERT_TRUE(cloud->HasPendingWork());
    int finished = 0;
    // Connected before the reset. Finished must arrive exactly once while the window is destroyed,
    // because finished is read right after.
    QObject::connect(cloud, &lxe::CloudDB::Finished, [&finished] { ++finished; });
    window.reset();
    EXPECT_EQ(finished, 1);
    // 2500 ms outlasts the delay, so any request sent after the window has gone would show in the
    // log.
    QTest::qWait(2500);
    EXPECT_EQ(Uploads(1).size(), 2u) << "nothing is sent after the window has gone";
    EXPECT_FALSE(ServerHas(1, fixture->mGuid));
}


// Adds CEF folder and file-dialog helpers to the reconnect fixture.
class AppMainWindowCefDirectoryTest : public AppMainWindowCloudReconnectTest {
protected:
    // A folder of CEF files, one fixture each, of a manufacturer every server knows.
    QString CefFolder(int files)
    {
        const QString folder = DataPath(QStringLiteral("cef"));
        QDir().mkpath(folder);
        // Writes f0.cef onward, one fixture each. The identifier's first group is 0x10000000 plus
        // the index in uppercase hex, so index 10 gives 1000000A and every GUID differs.
        for (int index = 0; index < files; ++index) {
            QFile file(folder + QStringLiteral("/f%1.cef").arg(index));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            const QString identity =
                QStringLiteral(R"(Identifier="{%1-4E5F-6071-8293-A4B5C6D7E8F9}" Version="1" Brand="Acme" Name="F%2")")
                    .arg(QString::number(0x10000000 + index, 16).toUpper())
                    .arg(index);
            file.write(cef_test::Document({cef_test::DimmerFixture(identity)}).toUtf8());
        }
        return folder;
    }

    // Answers a file dialog by selecting the folder itself and accepting.
    static ModalScript::Answer PickFolder(QString const& folder)
    {
        return [folder](QWidget& widget) {
            auto& dialog = static_cast<QFileDialog&>(widget);
            dialog.setDirectory(folder);
            dialog.selectFile(folder);
            static_cast<QDialog&>(dialog).accept();
        };
    }
};

TEST_F(AppMainWindowCefDirectoryTest, AServerOrUserChangeEndsTheRunAndNothingIsSent)
{
    struct Case {
        char const* name;
        bool changeUser;
        char const* message;
    };
    const Case cases[] = {
        {"to production", false, "CEF, directory upload stopped: the cloud server changed, nothing sent"},
        {"to a limited user", true, "CEF, directory upload stopped: the signed-in user changed, nothing sent"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(WorkspacePath());
        // Each case starts on Dev. rbServer1 moves to production; the sign-in moves to a
        // non-administrator.
        GlobalSettings::setValue<int>("FixtureCloudServerIndex", CloudServer::Dev);
        const auto window = AdminWindow();
        const QString folder = CefFolder(100);
        ModalScript script;
        script.Allow(QString::fromLatin1(kDownloading));
        script.Then(PickFolder(folder));
        window->findChild<QAction*>("mActionUploadCefDir")->trigger();
        // The reconnect step is queued only after the upload has started from the picked folder.
        if (c.changeUser)
            script.Then(SignInWithAddress(QStringLiteral("user@example.com")));
        else
            script.Then(ChooseServer("rbServer1"));
        window->findChild<QAction*>(c.changeUser ? "mChangeUserAction" : "mCloudSettingsAction")->trigger();
        EXPECT_TRUE(script.WaitDone());
        // Up to 15 s for the stop message.
        EXPECT_TRUE(shell_test::WaitFor([&] { return Has(*window, c.message); }, 15000)) << shell_test::LogText(*window).toStdString();
        // A short wait so that a request sent after the stop would be logged.
        QTest::qWait(300);
        // No server, old or new, received an upload request.
        for (int server = 0; server < 3; ++server)
            EXPECT_TRUE(Uploads(server).empty()) << server;
        EXPECT_FALSE(Has(*window, "Not connected"));
    }
}

TEST_F(AppMainWindowCefDirectoryTest, AReconnectToTheSameServerHoldsTheRunUntilTheConnectionIsBack)
{
    // Dev stays the target: rbServer3 below chooses the same server again.
    GlobalSettings::setValue<int>("FixtureCloudServerIndex", CloudServer::Dev);
    const auto window = AdminWindow();
    const QString folder = CefFolder(100);
    // The production cache is fetched again, slowly, while the run would end.
    QFile::remove(lxe::KSFixtureLib::BuildLocalDBFileName(ServerAt(0).Host()));
    ServerAt(0).Https().AddFault("/Schema2/kscloud.db", Fault::Delay(3000));
    ModalScript script;
    script.Allow(QString::fromLatin1(kDownloading));
    script.Then(PickFolder(folder));
    window->findChild<QAction*>("mActionUploadCefDir")->trigger();
    script.Then(ChooseServer("rbServer3"));
    window->findChild<QAction*>("mCloudSettingsAction")->trigger();
    EXPECT_TRUE(script.WaitDone());
    EXPECT_EQ(script.AllowedSeen(), 1) << "the download box was up";
    EXPECT_TRUE(shell_test::WaitFor([&] { return Has(*window, "End of Transfer"); }, 60000)) << shell_test::LogText(*window).toStdString();
    EXPECT_FALSE(Has(*window, "Not connected"));
    // 300 upload requests for the 100 files, so nothing was lost while the connection was
    // replaced.
    EXPECT_EQ(Uploads(2).size(), 300u) << "every converted fixture reached the server";
}

class AppMainWindowCefUploadThreadTest : public AppMainWindowCefDirectoryTest {
protected:
    // Answers a file dialog by opening the file's folder, selecting the file and accepting.
    static ModalScript::Answer PickFile(QString const& path)
    {
        return [path](QWidget& widget) {
            auto& dialog = static_cast<QFileDialog&>(widget);
            dialog.setDirectory(QFileInfo(path).path());
            dialog.selectFile(path);
            static_cast<QDialog&>(dialog).accept();
        };
    }
};

// Stop during the read of one large file: the fixtures converted before it
// are uploaded whole, the rest of the file is neither read nor sent.
TEST_F(AppMainWindowCefUploadThreadTest, StopEndsTheReadBeforeTheNextFixtureAndUploadsTheOnesBefore)
{
    GlobalSettings::setValue<int>("FixtureCloudServerIndex", CloudServer::Dev);
    const auto window = AdminWindow();
    const int server = CloudServer::Dev;
    // 300 fixtures padded with 8000-character notes make the read long enough for the progress bar
    // to report many times.
    constexpr int kFixtures = 300;
    QStringList fixtures;
    std::vector<QString> guids;
    for (int index = 0; index < kFixtures; ++index) {
        guids.push_back(
            QStringLiteral("{%1-4E5F-6071-8293-A4B5C6D7E8F9}").arg(QString::number(0x10000000 + index, 16).toUpper()));
        QString fixture = cef_test::DimmerFixture(
            QStringLiteral(R"(Identifier="%1" Version="1" Brand="Acme" Name="F%2")").arg(guids.back()).arg(index));
        fixture.insert(fixture.lastIndexOf(QStringLiteral("</Fixture>")),
                       QStringLiteral("<Notes>%1</Notes>").arg(QString(8000, QLatin1Char('n'))));
        fixtures << fixture;
    }
    const QString path = DataPath(QStringLiteral("large.cef"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cef_test::Document(fixtures).toUtf8());
    file.close();

    // The window's Stop button, found by its text; the last match is kept.
    QPushButton* stop = nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == QLatin1String("Stop"))
            stop = button;
    ASSERT_NE(stop, nullptr);
    // Halfway through the second pass over the file, a click on Stop.
    for (QProgressBar* bar : window->findChildren<QProgressBar*>())
        QObject::connect(bar, &QProgressBar::valueChanged, stop, [stop](int value) {
            // Clicked only while visible: once the stop hides the button, later progress values do
            // nothing. The button is the connection's context, so the connection ends with it.
            if (value >= 750 && !stop->isHidden())
                QTest::mouseClick(stop, Qt::LeftButton);
        });
    ModalScript script;
    script.Then(PickFile(path));
    window->findChild<QAction*>("mActionUploadCef")->trigger();
    EXPECT_TRUE(script.WaitDone());

    // The log names how many fixtures were read before the stop.
    const QRegularExpressionMatch stopped =
        QRegularExpression(QStringLiteral("CEF, file reading stopped after (\\d+) fixtures"))
            .match(shell_test::LogText(*window));
    ASSERT_TRUE(stopped.hasMatch()) << shell_test::LogText(*window).toStdString();
    const int read = stopped.captured(1).toInt();
    // Stopped part-way: at least one fixture was read and fewer than all.
    EXPECT_GT(read, 0);
    EXPECT_LT(read, kFixtures);
    EXPECT_TRUE(stop->isHidden());

    // Waits up to 60 s for the read fixtures, then 300 ms more so an extra upload would show, then
    // requires the exact count.
    EXPECT_TRUE(shell_test::WaitFor([&] { return int(ServerAt(server).Model().LiveFixtures().size()) >= read; }, 60000));
    QTest::qWait(300);
    const auto live = ServerAt(server).Model().LiveFixtures();
    ASSERT_EQ(int(live.size()), read);
    for (int index = 0; index < read; ++index) {
        SCOPED_TRACE(index);
        // Expected in the file's order: only the first read fixtures are on the server.
        EXPECT_EQ(live[index].guid, guids[index]);
        // A record cut short would not decode.
        const COMPtr<lxe::FixtureClass> uploaded(new lxe::FixtureClass(
            static_cast<lxe::FixtureFormat>(live[index].format), CAF::String(live[index].definition.toStdString()), 0));
        // The decoded name and single mode show the definition arrived whole.
        EXPECT_EQ(uploaded->mName.Str().utf8StdString(), "F" + std::to_string(index));
        EXPECT_EQ(uploaded->mDefn.GetModeCount(), 1u);
    }
}

} // namespace
