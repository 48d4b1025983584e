// Connecting to the cloud servers: the cache downloads (order, cancel, stall,
// redirect), the connection indicator, the server choice dialog, and that the
// service account's password shows up nowhere.

#include "AppMainWindowTestUtil.h"
#include "CloudCommandsTestUtil.h"

#include "KSFixtureLib/CloudRequestOptions.h"
#include "KSFixtureLib/LocalFixtureDBImpl.h"
#include "source/AppRun.h"
#include "source/CloudSettingsDialog.h"
#include "source/ConnectionIndicator.h"
#include "source/OutputWindow.h"
#include "source/WorkspaceTree.h"
#include "source/fixturelibrarydialog.h"
#include "tests/utils/RecordingSink.h"
#include "utils/SettingWarnings.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

using ks::test::Fault;
using ks::test::HttpResponse;
using shell_test::ModalScript;

// Path of the cache file on every server; the tests use it both for faults and for the redirect's
// Location header.
const char kCachePath[] = "/Schema2/kscloud.db";
// Title of the modal progress box shown while a cache downloads; scripts either let it through or
// check it against this text.
const char kDownloadTitle[] = "Downloading Fixture Library";

// Builds a 200 answer whose body is the prebuilt cache; the bytes are built once per process and
// shared by every call.
HttpResponse CacheFile()
{
    static const QByteArray bytes = shell_test::PrebuiltCache();
    HttpResponse answer;
    answer.body = bytes;
    return answer;
}

// Local file name the library derives from the server's URL; an int is taken so tests can pass
// CloudServer enum values or plain indices.
QString CachePath(int server)
{
    return lxe::KSFixtureLib::BuildLocalDBFileName(
        CloudServer::getServerURL(static_cast<CloudServer::CloudServerIndex>(server)));
}

// Renders the widget into an image and reads its middle pixel; for the 10 by 10 indicator that is
// pixel (5, 5), away from any border.
QColor CentreColour(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

class AppMainWindowCloudTest : public shell_test::ShellTest {
protected:
    // Faults added by a test would otherwise stay on the shared servers and hang later tests, so
    // all three servers are cleared before the base teardown.
    void TearDown() override
    {
        for (int index = 0; index < 3; ++index)
            ServerAt(index).Https().ClearFaults();
        ShellTest::TearDown();
    }
};

// Request counters are read before and compared after, so requests made earlier in the run do not
// matter.
TEST_F(AppMainWindowCloudTest, MissingCachesAreDownloadedProductionFirst)
{
    ServerAt(0).SetCacheAnswer(CacheFile());
    ServerAt(1).SetCacheAnswer(CacheFile());
    const int productionBefore = ServerAt(0).CacheRequests();
    const int publicBefore = ServerAt(1).CacheRequests();
    const int devBefore = ServerAt(2).CacheRequests();
    ModalScript script;
    // Lets the download progress box open and close without any clicks.
    script.Allow(QString::fromLatin1(kDownloadTitle));
    const auto window = SignedInWindow();
    EXPECT_EQ(ServerAt(0).CacheRequests(), productionBefore + 1);
    EXPECT_EQ(ServerAt(1).CacheRequests(), publicBefore + 1);
    EXPECT_EQ(ServerAt(2).CacheRequests(), devBefore);
    // CacheOrder tells when each server was asked; the lower value for production shows it was
    // fetched before public.
    EXPECT_LT(ServerAt(0).CacheOrder(), ServerAt(1).CacheOrder());
    // "Maker" is a manufacturer in the prebuilt cache, so finding it shows the downloaded file was
    // read.
    EXPECT_TRUE(window->GetFixtureLibrary().GetCachedCloudManufacturers().count("Maker"));

    // A second connection finds both files and asks for nothing.
    window->ConnectCloud();
    // The counts stay at one more than before; a second connection that fetched again would raise
    // them.
    EXPECT_EQ(ServerAt(0).CacheRequests(), productionBefore + 1);
    EXPECT_EQ(ServerAt(1).CacheRequests(), publicBefore + 1);
}

TEST_F(AppMainWindowCloudTest, WithProductionSelectedThereIsOneDownloadAndNoSecondConnection)
{
    // Choosing production as the server means the public cache is neither fetched nor created on
    // disk.
    GlobalSettings::setValue<int>("FixtureCloudServerIndex", CloudServer::Production);
    const int productionBefore = ServerAt(0).CacheRequests();
    const int publicBefore = ServerAt(1).CacheRequests();
    const auto window = SignedInWindow();
    EXPECT_EQ(ServerAt(0).CacheRequests(), productionBefore + 1);
    EXPECT_EQ(ServerAt(1).CacheRequests(), publicBefore);
    EXPECT_FALSE(QFileInfo::exists(CachePath(CloudServer::Public)));
    EXPECT_TRUE(QFileInfo::exists(CachePath(CloudServer::Production)));
}

TEST_F(AppMainWindowCloudTest, ACancelledDownloadLeavesAnEmptyCacheAndTheConnectionGoesOn)
{
    GlobalSettings::setValue<int>("FixtureCloudServerIndex", CloudServer::Production);
    // NoAnswer keeps the request open, so the progress box stays up until the script cancels it.
    ServerAt(0).Https().AddFault(kCachePath, Fault::NoAnswer());
    ModalScript script;
    script.Then([](QWidget& box) {
        EXPECT_EQ(box.windowTitle(), kDownloadTitle);
        EXPECT_EQ(static_cast<QMessageBox&>(box).text(), "In Progress...");
        // Cancel is pressed inside the modal box; SignedInWindow returns only after the box is
        // gone.
        static_cast<QMessageBox&>(box).button(QMessageBox::Cancel)->click();
    });
    const auto window = SignedInWindow();
    // Done confirms the scripted step actually ran, rather than the box never appearing.
    EXPECT_TRUE(script.Done());
    ASSERT_NE(window->GetFixtureLibraryPanel(), nullptr);
    EXPECT_TRUE(window->GetFixtureLibrary().GetCachedCloudManufacturers().empty());
    // After cancelling, the cache file exists but has no manufacturers, and the cloud object is
    // still made.
    EXPECT_TRUE(QFileInfo::exists(CachePath(CloudServer::Production)));
    EXPECT_NE(window->GetFixtureLibrary().GetCloud(), nullptr);
}

TEST_F(AppMainWindowCloudTest, AStalledDownloadIsGivenUp)
{
    GlobalSettings::setValue<int>("FixtureCloudServerIndex", CloudServer::Production);
    ServerAt(0).Https().AddFault(kCachePath, Fault::NoAnswer());
    // The window is built directly instead of through SignedInWindow, because its options must
    // carry the short download timeout.
    ShellOptions options = Options();
    options.downloadTimeoutMs = 300;
    // A stored email lets the window sign in as SignedInWindow would.
    StoreEmail(QStringLiteral("user@example.com"));
    ModalScript script;
    script.Allow(QString::fromLatin1(kDownloadTitle));
    AppMainWindow window(nullptr, options);
    // The server never answers: only the stall's timeout ends the wait.
    EXPECT_TRUE(shell_test::WaitFor([&] { return window.GetFixtureLibraryPanel() != nullptr; }, 60000));
    // The panel appears with an empty library once the 300 ms stall timeout gives up the download.
    EXPECT_TRUE(window.GetFixtureLibrary().GetCachedCloudManufacturers().empty());
}

TEST_F(AppMainWindowCloudTest, ARedirectedDownloadIsNotFollowed)
{
    GlobalSettings::setValue<int>("FixtureCloudServerIndex", CloudServer::Production);
    ServerAt(2).SetCacheAnswer(CacheFile());
    HttpResponse redirect;
    // Production answers 302 and points to the same path on the Dev server, which holds a valid
    // cache.
    redirect.status = 302;
    redirect.headers.push_back(
        {"Location", QStringLiteral("https://%1%2").arg(ServerAt(2).Host(), kCachePath).toUtf8()});
    ServerAt(0).SetCacheAnswer(redirect);
    const int devBefore = ServerAt(2).CacheRequests();
    const auto window = SignedInWindow();
    // Dev's counter is unchanged, so the redirect was not followed, and nothing was loaded.
    EXPECT_EQ(ServerAt(2).CacheRequests(), devBefore);
    EXPECT_TRUE(window->GetFixtureLibrary().GetCachedCloudManufacturers().empty());
}

TEST_F(AppMainWindowCloudTest, TheIndicatorIsGreenWhileConnectedAndRedFromTheMomentTheConnectionIsReplaced)
{
    const auto window = SignedInWindow();
    window->show();
    // The indicator has to be exposed, or grab would render nothing useful to read a colour from.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ConnectionIndicator* indicator = window->GetConnectionIndicator();
    EXPECT_FALSE(indicator->isHidden());
    EXPECT_EQ(indicator->size(), QSize(10, 10));
    EXPECT_TRUE(shell_test::WaitFor([&] { return indicator->IsConnectionActive(); }, 10000));
    EXPECT_EQ(CentreColour(*indicator), QColor(Qt::green));
    // When the screenshot environment variable is set, the whole window is saved to the path it
    // names.
    if (qEnvironmentVariableIsSet("VELMORA_SCREENSHOT"))
        window->grab().save(qEnvironmentVariable("VELMORA_SCREENSHOT"));

    // Right after ConnectCloud returns, before any event processing, the indicator must already be
    // red.
    window->ConnectCloud();
    EXPECT_FALSE(indicator->IsConnectionActive());
    EXPECT_EQ(CentreColour(*indicator), QColor(Qt::red));
    EXPECT_TRUE(shell_test::WaitFor([&] { return indicator->IsConnectionActive(); }, 10000));
    // One panel, with the status widgets in its status bar.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChildren<FixtureLibraryDialog*>().size(), 1);
    // The indicator and the sign-in label must sit in the new panel's status bar, not in a deleted
    // one.
    EXPECT_TRUE(window->GetFixtureLibraryPanel()->GetStatusBar()->isAncestorOf(indicator));
    EXPECT_TRUE(window->GetFixtureLibraryPanel()->GetStatusBar()->isAncestorOf(
        window->findChild<QLabel*>("signInLabel")));
}

TEST_F(AppMainWindowCloudTest, AnUnreachableServerStaysRed)
{
    // Port 1 on the loopback address is the unreachable host; the 300 ms wait gives the connection
    // attempt time to fail.
    GlobalSettings::setValue<QString>("PublicServerHost", QStringLiteral("127.0.0.1:1"));
    const auto window = SignedInWindow();
    QTest::qWait(300);
    EXPECT_FALSE(window->GetConnectionIndicator()->IsConnectionActive());
    EXPECT_EQ(CentreColour(*window->GetConnectionIndicator()), QColor(Qt::red));
}

// The public server refuses every connection; a cache from an earlier run
// knows the manufacturer "Maker", so a transfer is sent.
void UnreachablePublicServerWithCache()
{
    // The cache is written under the name derived from this host, so the library knows "Maker"
    // without any download.
    const QString host = QStringLiteral("127.0.0.1:1");
    GlobalSettings::setValue<QString>("PublicServerHost", host);
    const QString cache = lxe::KSFixtureLib::BuildLocalDBFileName(host);
    // Creates the cache's folder first, since a fresh run may lack it; on a failed open the ASSERT
    // returns from this helper only.
    QDir().mkpath(QFileInfo(cache).absolutePath());
    QFile file(cache);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(shell_test::PrebuiltCache());
}

// Offline, a transfer says why in words, not by the network layer's number.
TEST_F(AppMainWindowCloudTest, AnUnreachableServerIsNamedInWordsWithSyncThreads)
{
    UnreachablePublicServerWithCache();
    const auto window = SignedInWindow();
    // The fixture's manufacturer "Maker" is in the cache, so the transfer gets past the
    // manufacturer check to the network.
    const auto fixture = cloud_cmd_test::Fixture("Offline", "Maker", "user@example.com");
    WorkspaceTree& tree = *window->GetWorkspaceTree();
    // The transfer action works on the workspace selection, so the fixture is added and selected
    // first.
    tree.mModel->AddWsEntryAndSelect(ws_test::ClassOf(*fixture).Get(), tree.selectionModel(), false);
    window->findChild<QAction*>("mTransferToCloud")->trigger();
    EXPECT_TRUE(shell_test::WaitFor([&] {
        // Polls the Status Output until the worded reason appears; on timeout the whole log is
        // printed.
        return shell_test::LogText(*window).contains("No response from the cloud: Connection refused");
    })) << shell_test::LogText(*window).toStdString();
}

// The failure of a transfer stands, with its reason, in the status bar in
// sight for its whole time, with the library shown or hidden; each change of
// either bar is recorded until the message has gone.
TEST_F(AppMainWindowCloudTest, AFailedTransferShowsItsReasonForItsWholeTimeWithSyncThreads)
{
    UnreachablePublicServerWithCache();
    const QString failure = QStringLiteral("Operation Failed: No response from the cloud: Connection refused");
    // Each pass builds its own window, once with the library panel shown and once with it hidden.
    for (const bool libraryShown : {true, false}) {
        SCOPED_TRACE(libraryShown ? "library shown" : "library hidden");
        const auto window = SignedInWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        if (!libraryShown)
            window->findChild<QAction*>("mViewFixtureLibraryAction")->trigger();
        QStatusBar* inSight =
            libraryShown ? window->GetFixtureLibraryPanel()->GetStatusBar() : window->statusBar();
        ASSERT_TRUE(inSight->isVisible());
        const auto fixture = cloud_cmd_test::Fixture("Offline", "Maker", "user@example.com");
        WorkspaceTree& tree = *window->GetWorkspaceTree();
        tree.mModel->AddWsEntryAndSelect(ws_test::ClassOf(*fixture).Get(), tree.selectionModel(), false);
        QStringList changes;
        QElapsedTimer shown;
        qint64 shownFor = -1;
        // Every message is recorded; the timer starts at the failure and the elapsed time is taken
        // at the first empty message after it.
        QObject::connect(inSight, &QStatusBar::messageChanged, inSight, [&](QString const& text) {
            changes << text;
            if (text == failure)
                shown.start();
            else if (text.isEmpty() && shown.isValid() && shownFor < 0)
                shownFor = shown.elapsed();
        });
        // Chosen from the menu, as a user does: the menu's leaving must not clear the bar.
        QMenu* menu = window->findChild<QMenu*>("menuFixtures");
        // Runs once exec's event loop has started: the transfer action is made active and Return
        // picks it inside the open menu.
        QTimer::singleShot(0, menu, [menu, window = window.get()] {
            menu->setActiveAction(window->findChild<QAction*>("mTransferToCloud"));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // Blocks until the menu closes, which follows from the Return press.
        menu->exec(window->mapToGlobal(QPoint(10, 10)));
        // Waits up to 15 s for the failure to be cleared; on timeout every recorded change is
        // printed.
        ASSERT_TRUE(shell_test::WaitFor([&] { return shownFor >= 0; }, 15000)) << changes.join('|').toStdString();
        // From the failure on, only one empty message may follow, so nothing overwrote the failure
        // while it was up.
        EXPECT_EQ(changes.mid(changes.indexOf(failure)), QStringList({failure, QString()}))
            << changes.join('|').toStdString();
        // The bar's timer is a coarse one, which may end up to 5 % early.
        EXPECT_GE(shownFor, 4700);
        EXPECT_TRUE(shell_test::LogText(*window).contains("Operation Failed"));
    }
}

// A fresh preferences file is made empty and the user's alone: no invalid
// value stands in it.
TEST_F(AppMainWindowCloudTest, AFreshSettingsFileIsEmptyAndPrivate)
{
    const QString path = QSettings().fileName();
    // Removing the file first makes ProtectSettingsFile create it from nothing.
    QFile::remove(path);
    velmora::ProtectSettingsFile();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("@Invalid"));
    // Only the user's read and write bits may be set; the ReadUser and WriteUser bits are masked
    // off before comparing with the owner bits.
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The settings' warnings reach the Status Output, also those from before the
// window was there.
TEST_F(AppMainWindowCloudTest, SettingWarningsReachTheStatusOutput)
{
    // Routing is turned on before any window exists, so warnings raised now are kept until the
    // Status Output can show them.
    SettingWarnings::Route();
    QSettings().setValue(QStringLiteral("GlowTileChaseSpeed"), QStringLiteral("fast"));
    QSettings().setValue(QStringLiteral("EnableArtNet"), QStringLiteral("nope"));
    // "fast" is no whole number, so 4 is returned and a warning is raised before the window is
    // built.
    EXPECT_EQ(GlobalSettings::getValue<int>("GlowTileChaseSpeed"), 4);
    const auto window = SignedInWindow();
    // This bad boolean is read only after the window exists; the loop below checks that both
    // warnings reached the log.
    EXPECT_FALSE(GlobalSettings::getValue<bool>("EnableArtNet"));
    for (const char* warning :
         {"Settings: setting GlowTileChaseSpeed is not a whole number from -2147483648 to 2147483647: 4 is used",
          "Settings: setting EnableArtNet is not true or false: false is used"})
        EXPECT_TRUE(shell_test::WaitFor([&] { return shell_test::LogText(*window).contains(warning); }))
            << warning;
}

TEST_F(AppMainWindowCloudTest, TheServerDialogNamesTheServersAndReconnectsOnAcceptOnly)
{
    // A standalone dialog shows the radio buttons' names and the index it was given.
    CloudSettingsDialog dialog(CloudServer::Public, nullptr);
    QStringList names;
    for (const char* name : {"rbServer1", "rbServer2", "rbServer3"})
        names << dialog.findChild<QRadioButton*>(name)->text();
    EXPECT_EQ(names, QStringList({"Production", "Public", "Dev"}));
    EXPECT_EQ(dialog.GetServerIndex(), CloudServer::Public);
    EXPECT_EQ(dialog.windowTitle(), "Cloud Settings");

    // With this setting and an admin sign-in, the server settings action is available on the
    // window.
    GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", true);
    const auto window = SignedInWindow(QStringLiteral("admin@tolmiragroup.com"));
    QAction* change = window->findChild<QAction*>("mCloudSettingsAction");
    FixtureLibraryDialog* panel = window->GetFixtureLibraryPanel();
    {
        // The script lives only in this block, so it serves this one trigger and no later dialog.
        ModalScript escape;
        escape.Then([](QWidget& widget) {
            widget.findChild<QRadioButton*>("rbServer3")->setChecked(true);
            // Escape rejects the dialog, so the chosen Dev button is dropped: the server stays
            // public and the panel stays the same.
            QTest::keyClick(&widget, Qt::Key_Escape);
        });
        change->trigger();
    }
    EXPECT_EQ(CloudServer::getServerIndex(), CloudServer::Public);
    EXPECT_EQ(window->GetFixtureLibraryPanel(), panel);

    // Accepting with Dev chosen reconnects: a new panel is made and a Dev cache download may show
    // its progress box.
    ModalScript choose;
    choose.Allow(QString::fromLatin1(kDownloadTitle));
    choose.Then([](QWidget& widget) {
        widget.findChild<QRadioButton*>("rbServer3")->setChecked(true);
        widget.findChild<QPushButton*>("okButton")->click();
    });
    change->trigger();
    EXPECT_NE(window->GetFixtureLibraryPanel(), panel);
    EXPECT_EQ(CloudServer::getServerIndex(), CloudServer::Dev);
    // The action's text follows the chosen server's name.
    EXPECT_EQ(window->findChild<QAction*>("mTransferToCloud")->text(), "Transfer to Dev Cloud");
    EXPECT_TRUE(window->findChild<QAction*>("mAddNewFixturesFromPublic")->isVisible());
}

TEST_F(AppMainWindowCloudTest, TheServiceAccountPasswordIsNeverShownOrSent)
{
    const QString password = QStringLiteral("Pw-9f8e7d6c");
    GlobalSettings::setValue<QString>("CloudServicePassword", password);
    // Clearing the log first means only requests from this window's connection are checked.
    ServerAt(1).Https().ClearLog();
    const auto window = SignedInWindow();
    EXPECT_TRUE(
        shell_test::WaitFor([&] { return window->GetConnectionIndicator()->IsConnectionActive(); }, 10000));
    const QString log = window->GetOutputWindow()->findChild<QTextEdit*>()->toPlainText();
    EXPECT_FALSE(log.contains(password));
    // Neither a request's target nor its body may carry the password's bytes.
    for (const ks::test::HttpRequest& request : ServerAt(1).Https().Log()) {
        EXPECT_FALSE(request.target.contains(password.toUtf8())) << request.target.toStdString();
        EXPECT_FALSE(request.body.contains(password.toUtf8()));
    }
    // The settings file that keeps it is the user's alone, also after it was rewritten.
    velmora::ProtectSettingsFile();
    // Writing the setting rewrites the file; group and other must still have no read bit
    // afterwards.
    GlobalSettings::setValue<QString>("CloudServicePassword", QString());
    EXPECT_EQ(QFileInfo(QSettings().fileName()).permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

// A fixture put off (its manufacturer is not listed) is told once, in the
// Status Output and the status bar, while the sync goes on.
TEST_F(AppMainWindowCloudTest, AFixturePutOffIsToldOnceInTheStatusOutputAndTheStatusBar)
{
    ks::test::FixtureServerModel& model = ServerAt(CloudServer::Public).Model();
    // A fixture whose manufacturer is not listed, so the sync holds it back instead of caching it.
    ks::test::FixtureServerModel::Fixture orphan;
    orphan.guid = QStringLiteral("{5E1A0C2B-7D3F-4A61-9B08-C2E4F6A8B0D1}");
    orphan.name = QStringLiteral("Orphan Spot");
    orphan.manufacturerId = 9999;
    orphan.classId = 1;
    orphan.numModes = 1;
    orphan.definition = cloud_test::StoredDefinition(1);
    // The id is kept so the fixture can be removed from the shared model at the end.
    const int id = model.AddFixture(orphan);
    const auto window = SignedInWindow();
    // Told once it was held longer than its first pause.
    EXPECT_TRUE(shell_test::WaitFor([&] { return shell_test::LogText(*window).contains("Orphan Spot"); }, 60000))
        << shell_test::LogText(*window).toStdString();
    EXPECT_TRUE(window->GetFixtureLibraryPanel()->GetStatusBar()->currentMessage().contains("Orphan Spot"));
    // After a further 300 ms the name still appears in the log just once, so it was not told
    // again.
    QTest::qWait(300);
    EXPECT_EQ(shell_test::LogText(*window).count(QStringLiteral("Orphan Spot")), 1);
    model.RemoveFixture(id);
}

// A reply cap below what the largest definition the cache takes needs would
// keep such a fixture out of every cache. The key table's range starts at
// that need for the default definition cap; a larger definition cap raises the
// floor: a reply cap nobody set silently, one the user set with a warning,
// once a run.
TEST_F(AppMainWindowCloudTest, TheReplyCapStartsAtWhatTheLargestCachedDefinitionNeeds)
{
    // One row per reply-cap situation: the definition cap in force, the stored reply cap, the cap
    // expected in use, and the start of the expected warning.
    struct Case {
        const char* name;
        qint64 definitionCap;
        qint64 set; // 0: not set
        qint64 used;
        const char* warning; // its start; null: none
    };
    constexpr qint64 kMiB = 1024 * 1024;
    // needed is the floor for the default definition cap; largest is what a 1 GiB definition cap
    // needs and is the top of the range.
    const qint64 needed = lxe::ReplyBytesForDefinition(lxe::kDefaultMaxDefinitionBytes);
    const qint64 largest = lxe::ReplyBytesForDefinition(1 << 30);
    const std::string range = "setting ServerReplyMaxBytes is not a whole number from "
        + std::to_string(needed) + " to " + std::to_string(largest) + ": 33554432 is used";
    // Values below needed fall back to the default reply cap with the range warning; needed and
    // largest are kept as set, without a warning.
    const Case kCases[] = {
        {"100,000", lxe::kDefaultMaxDefinitionBytes, 100000, lxe::kDefaultMaxReplyBytes, range.c_str()},
        {"one byte short",
         lxe::kDefaultMaxDefinitionBytes,
         needed - 1,
         lxe::kDefaultMaxReplyBytes,
         range.c_str()},
        {"just enough", lxe::kDefaultMaxDefinitionBytes, needed, needed, nullptr},
        {"what the largest definition cap needs", lxe::kDefaultMaxDefinitionBytes, largest, largest, nullptr},
        // Raised silently: the user set nothing to be told of.
        {"a definition cap of 1 GiB, no reply cap set", 1 << 30, 0, largest, nullptr},
        {"a definition cap of 64 MiB, no reply cap set", 64 * kMiB, 0, lxe::ReplyBytesForDefinition(64 * kMiB), nullptr},
        {"a definition cap of 64 MiB over a reply cap of 40 MiB",
         64 * kMiB,
         40 * kMiB,
         lxe::ReplyBytesForDefinition(64 * kMiB),
         "setting ServerReplyMaxBytes is below 67174400, what the setting CacheDefinitionMaxBytes needs: "
         "67174400 is used"},
    };
    // Records every spdlog message during the cases; it is removed again once they end.
    auto sink = std::make_shared<settingstest::RecordingSink>();
    spdlog::default_logger()->sinks().push_back(sink);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The definition cap is process-wide, so it is set per row and restored at the end.
        lxe::LocalFixtureDBImpl::SetMaxDefinitionBytes(c.definitionCap);
        // As a start finds it: stored, not yet read.
        GlobalSettings::removeValue("ServerReplyMaxBytes");
        if (c.set != 0)
            QSettings().setValue(QStringLiteral("ServerReplyMaxBytes"), c.set);
        // Drops messages left from earlier rows, so only this row's warnings are counted.
        sink->Take();
        // Building the connection options is what reads and checks the reply cap.
        EXPECT_EQ(ConnectionOptions(Options()).sync.request.maxReplyBytes, c.used);
        const std::vector<std::string> warnings = sink->Take();
        if (c.warning == nullptr) {
            EXPECT_EQ(warnings, std::vector<std::string>{});
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings.front().find(c.warning), std::string::npos) << warnings.front();
        }
    }
    // Told once a run, not again at each connection.
    ConnectionOptions(Options());
    ConnectionOptions(Options());
    EXPECT_EQ(sink->Take(), std::vector<std::string>{});
    spdlog::default_logger()->sinks().pop_back();
    // Restores the defaults so later tests see neither the raised definition cap nor a stored
    // reply cap.
    lxe::LocalFixtureDBImpl::SetMaxDefinitionBytes(lxe::kDefaultMaxDefinitionBytes);
    GlobalSettings::removeValue("ServerReplyMaxBytes");
}

} // namespace
