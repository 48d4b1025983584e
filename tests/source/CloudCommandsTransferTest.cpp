// Transfer, removal and the manufacturer-name check against loopback servers:
// what each case reports and exactly which requests reach the server (none
// for a refusal).

#include "CloudCommandsTestUtil.h"

#include "source/CloudCommands.h"
#include "source/GlobalPrivilege.h"

namespace {

using namespace cloud_cmd_test;
using upload_test::Message;

// kAnn matches FakeHost's default email and the default owner given by Fixture().
constexpr char kAdmin[] = "admin@example.com";
constexpr char kAnn[] = "ann@example.com";
constexpr char kBob[] = "bob@example.com";

// The global privilege is reset on both sides, so a test that signs in as an administrator cannot
// leak that into the next test.
class CloudCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { privilege::gGlobalPrivilege = privilege::kLimitedUser; }
    void TearDown() override { privilege::gGlobalPrivilege = privilege::kLimitedUser; }

    // Sets the privilege and the host's email together, so the two always agree.
    void SignIn(bool admin)
    {
        privilege::gGlobalPrivilege = admin ? privilege::kAdministrator : privilege::kLimitedUser;
        host.email = QString::fromLatin1(admin ? kAdmin : kAnn);
    }
    // Runs the command; when it started an upload, waits for its end.
    void RunAndSettle(std::function<void()> const& command)
    {
        // The count is taken before the command runs. A host that was never connected has a null
        // cloud and is not waited on.
        const int before = host.finished;
        command();
        if (host.cloud != nullptr && host.cloud->IsBusy()) {
            EXPECT_TRUE(cloud_test::WaitFor([&] { return host.finished > before; }, 10000));
        }
    }
    std::string Guid(Fe::Fixture const& fixture) { return fixture.mGuid.c_str(); }

    cloud_test::LoopbackServer selected;
    cloud_test::LoopbackServer production;
    FakeHost host;
    // Declared after host, so host exists when commands takes it and outlives commands on
    // destruction.
    CloudCommands commands{host};
};

// The copy a server already holds under the workspace fixture's GUID: none, the same name owned by
// Ann or by Bob, the same GUID named "Other Spot", or the same or other name on the production
// server.
enum class Cached { kNone, kSame, kSameOfBob, kOtherName, kProductionSame, kProductionOtherName };

// One scenario per row. server becomes the host's serverIndex, dialogs is the expected number of
// manufacturer prompts, and messages are the expected error texts.
struct TransferCase {
    char const* name;
    bool admin;
    int server;
    Cached cached;
    bool knownManufacturer;
    std::function<bool(QString&)> dialog;
    std::vector<char const*> messages;
    // "add", "update" or nothing; the GUID is the fixture's own unless renewed.
    char const* sent;
    bool renewedGuid;
    int dialogs;
};

bool Cancel(QString&)
{
    return false;
}

bool RenameToAcme(QString& name)
{
    name = QStringLiteral("Acme");
    return true;
}

bool Blank(QString& name)
{
    // A name of blanks only is still accepted by the dialog. The table expects the command to
    // reject it as unrecognised.
    name = QStringLiteral("  ");
    return true;
}

constexpr char kUnrecognised[] = "Unrecognised manufacturer name";

TEST_F(CloudCommandsTest, TransferCases)
{
    // For example, "admin new renamed" uses "Nameless Co", which the server does not know. The
    // administrator is asked once, RenameToAcme answers "Acme", and the upload sends
    // manufacturer/add Acme, fixtureclass/add and then fixture/add.
    const std::vector<TransferCase> cases = {
        {"admin new known", true, 1, Cached::kNone, true, Cancel, {}, "add", false, 0},
        {"admin new renamed", true, 1, Cached::kNone, false, RenameToAcme, {}, "add", false, 1},
        {"admin new cancelled", true, 1, Cached::kNone, false, Cancel, {kUnrecognised}, nullptr, false, 1},
        {"admin new blank", true, 1, Cached::kNone, false, Blank, {kUnrecognised}, nullptr, false, 1},
        {"limited new unknown",
         false,
         1,
         Cached::kNone,
         false,
         RenameToAcme,
         {kUnrecognised},
         nullptr,
         false,
         0},
        {"limited own update", false, 1, Cached::kSame, true, Cancel, {}, "update", false, 0},
        {"limited other's update",
         false,
         1,
         Cached::kSameOfBob,
         true,
         Cancel,
         {"Fixture not owned, use different name"},
         nullptr,
         false,
         0},
        {"admin other's update", true, 1, Cached::kSameOfBob, true, Cancel, {}, "update", false, 0},
        {"admin production same",
         true,
         1,
         Cached::kProductionSame,
         true,
         Cancel,
         {"Production fixture already exists, use different name"},
         nullptr,
         false,
         0},
        {"limited production same",
         false,
         2,
         Cached::kProductionSame,
         true,
         Cancel,
         {"Production fixture already exists, use different name"},
         nullptr,
         false,
         0},
        {"admin GUID under another name", true, 1, Cached::kOtherName, true, Cancel, {}, "add", true, 0},
        {"limited GUID under another production name",
         false,
         1,
         Cached::kProductionOtherName,
         true,
         Cancel,
         {},
         "add",
         true,
         0},
        {"limited to production",
         false,
         0,
         Cached::kNone,
         true,
         Cancel,
         {"Only administrators may transfer fixtures to the production cloud"},
         nullptr,
         false,
         0},
        {"admin to production", true, 0, Cached::kNone, true, Cancel, {}, "add", false, 0},
    };
    for (TransferCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh servers, host and commands, so no cache, log or recorded call
        // carries over from a previous case.
        cloud_test::LoopbackServer selectedServer;
        cloud_test::LoopbackServer productionServer;
        FakeHost caseHost;
        CloudCommands caseCommands(caseHost);
        privilege::gGlobalPrivilege = c.admin ? privilege::kAdministrator : privilege::kLimitedUser;
        caseHost.email = QString::fromLatin1(c.admin ? kAdmin : kAnn);
        caseHost.serverIndex = c.server;
        caseHost.confirm = c.dialog;

        // Both servers know "Acme", so only "Nameless Co" counts as an unknown manufacturer.
        const int acme = selectedServer.model.AddManufacturer(QStringLiteral("Acme"));
        productionServer.model.AddManufacturer(QStringLiteral("Acme"));
        auto fixture = Fixture("Spot", c.knownManufacturer ? "Acme" : "Nameless Co", kAnn);
        auto cachedCopy = Fixture("Spot", "Acme", c.cached == Cached::kSameOfBob ? kBob : kAnn);
        // The cached copy takes the workspace fixture's GUID, so seeding it makes the server
        // already hold that GUID.
        cachedCopy->mGuid = fixture->mGuid;
        if (c.cached == Cached::kOtherName || c.cached == Cached::kProductionOtherName)
            cachedCopy->mName = CAF::String("Other Spot");
        if (c.cached == Cached::kSame || c.cached == Cached::kSameOfBob || c.cached == Cached::kOtherName)
            Seed(selectedServer.model, *cachedCopy, acme);
        if (c.cached == Cached::kProductionSame || c.cached == Cached::kProductionOtherName)
            Seed(productionServer.model, *cachedCopy, 1);
        // With server index 0 only one server is connected, and the selected loopback plays the
        // production cloud.
        caseHost.Connect(selectedServer, c.server == 0 ? nullptr : &productionServer);
        const std::string oldGuid = fixture->mGuid.c_str();
        FixtureNode* node = caseHost.AddNode(*fixture);
        // Clearing after the sync leaves only the requests made by the transfer itself.
        selectedServer.server.ClearLog();

        const int before = caseHost.finished;
        caseCommands.OnCmTransferToCloud();
        if (caseHost.cloud->IsBusy()) {
            ASSERT_TRUE(cloud_test::WaitFor([&] { return caseHost.finished > before; }, 10000));
        }

        std::vector<Message> expected;
        for (char const* text : c.messages)
            expected.push_back({text, true, true});
        EXPECT_EQ(caseHost.log.messages, expected);
        EXPECT_EQ(int(caseHost.asked.size()), c.dialogs);
        // The GUID is read back after the command, because some cases renew it. The old GUID must
        // then be the last entry of mGuidHistory.
        Fe::Fixture const& edited = node->GetEditFixture();
        const std::string guid = edited.mGuid.c_str();
        EXPECT_EQ(guid != oldGuid, c.renewedGuid);
        if (c.renewedGuid) {
            ASSERT_FALSE(edited.mGuidHistory.empty());
            EXPECT_EQ(std::string(edited.mGuidHistory.back().c_str()), oldGuid);
        }
        std::vector<std::string> requests;
        if (c.sent != nullptr) {
            // Every sending case with a prompt uses RenameToAcme, so the manufacturer is "Acme"
            // unless the fixture's own unknown name went through unprompted.
            const std::string manufacturer = c.knownManufacturer || c.dialogs > 0 ? "Acme" : "Nameless Co";
            requests = {
                "manufacturer/add " + manufacturer, "fixtureclass/add", std::string("fixture/") + c.sent};
        }
        std::vector<std::string> sent = UploadRequests(selectedServer.server);
        // A fixture request names the fixture's GUID, possibly renewed. It is checked against the
        // edited fixture, then cut back to the path so it compares with the table's short form.
        for (std::string& request : sent)
            if (request.rfind("fixture/", 0) == 0) {
                EXPECT_EQ(request.substr(request.find(' ') + 1), guid) << "the request names the fixture";
                request.resize(request.find(' '));
            }
        EXPECT_EQ(sent, requests);
        EXPECT_TRUE(UploadRequests(productionServer.server).empty()) << "production is never written";
        if (c.sent != nullptr) {
            // After a send, the workspace fixture's owner becomes the signed-in email. For an
            // administrator updating Bob's fixture, that is kAdmin.
            EXPECT_EQ(edited.mOwner, caseHost.email.toStdString());
        }
    }
}

TEST_F(CloudCommandsTest, ARenamedManufacturerMakesTheNextTransferAnUpdate)
{
    SignIn(true);
    selected.model.AddManufacturer(QStringLiteral("Acme"));
    host.Connect(selected);
    host.confirm = RenameToAcme;
    auto fixture = Fixture("Spot", "Nameless Co");
    FixtureNode* node = host.AddNode(*fixture);

    // The first transfer prompts once and takes "Acme". The rename is written into the workspace
    // fixture, shown in the node text and remembered by the commands.
    RunAndSettle([&] { commands.OnCmTransferToCloud(); });
    EXPECT_EQ(Utf8(node->GetEditFixture().mManufacturer), "Acme") << "the workspace fixture takes the rename";
    EXPECT_EQ(node->text().toStdString(), "Spot, Acme");
    EXPECT_EQ(commands.ManufacturerRenames().at(QStringLiteral("Nameless Co")), QStringLiteral("Acme"));
    EXPECT_GE(host.saves, 1) << "the changed owner and manufacturer are saved";
    // The second transfer depends on the synced copy coming back, so it waits for that first.
    ASSERT_TRUE(cloud_test::WaitFor([&] { return node->ExistsCloud(false, true); }, 10000))
        << "the sync brings the fixture back";

    selected.server.ClearLog();
    // The manufacturer is now "Acme" and the server knows the GUID, so this run sends an update
    // without a second prompt.
    RunAndSettle([&] { commands.OnCmTransferToCloud(); });
    const std::vector<std::string> expected = {
        "manufacturer/add Acme", "fixtureclass/add", "fixture/update " + Guid(node->GetEditFixture())};
    EXPECT_EQ(UploadRequests(selected.server), expected);
    EXPECT_EQ(selected.model.LiveFixtures().size(), 1u) << "no duplicate";
    EXPECT_EQ(host.asked.size(), 1u);
    EXPECT_TRUE(host.log.messages.empty());
}

TEST_F(CloudCommandsTest, ARememberedRenameAsksOnceForTwoFixtures)
{
    SignIn(true);
    selected.model.AddManufacturer(QStringLiteral("Acme"));
    host.Connect(selected);
    host.confirm = [](QString& name) {
        name = QStringLiteral("Acme Lighting");
        return true;
    };
    // The two "Nameless Co" fixtures share one prompt. The third, from FixtureWithMode, fails the
    // integrity check and is reported instead of sent.
    host.AddNode(*Fixture("Spot", "Nameless Co"));
    host.AddNode(*Fixture("Wash", "Nameless Co"));
    host.AddNode(*fe_test::FixtureWithMode());
    RunAndSettle([&] { commands.OnCmTransferAllToCloud(); });

    EXPECT_EQ(host.asked, std::vector<std::string>{"Nameless Co"});
    const std::vector<Message> expected = {
        {"Fixture, unable to transfer to cloud - fixture failed integrity check", true, true}};
    EXPECT_EQ(host.log.messages, expected);
    const std::vector<std::string> sent = UploadRequests(selected.server);
    // Each fixture adds a manufacturer, class and fixture request, so two fixtures give six.
    // Indexes 0 and 3 start each triple.
    ASSERT_EQ(sent.size(), 6u) << "two fixtures in one upload";
    EXPECT_EQ(sent[0], "manufacturer/add Acme Lighting");
    EXPECT_EQ(sent[3], "manufacturer/add Acme Lighting");
}

TEST_F(CloudCommandsTest, TransfersThatCannotStartSaySo)
{
    SignIn(true);
    host.AddNode(*Fixture("Spot", "Acme"));
    // Before Connect the host's cloud is null, so both commands report that they are not
    // connected.
    commands.OnCmTransferToCloud();
    commands.OnCmTransferAllToCloud();
    const Message notConnected{"Not connected to a cloud server, nothing sent", true, true};
    EXPECT_EQ(host.log.messages, (std::vector<Message>{notConnected, notConnected}));

    selected.model.AddManufacturer(QStringLiteral("Acme"));
    // Holding up the first request keeps the upload running while the second command arrives.
    selected.server.AddFault("/index.php/manufacturer/add", ks::test::Fault::Delay(300));
    host.Connect(selected);
    host.log.messages.clear();
    commands.OnCmTransferToCloud();
    ASSERT_TRUE(host.cloud->IsBusy());
    commands.OnCmTransferToCloud();
    const Message busy{"Fixture, unable to transfer to cloud - an upload is still running", true, true};
    EXPECT_EQ(host.log.messages, std::vector<Message>{busy});
    // finished == 1 is the end of the one upload that did start, which sent exactly three
    // requests.
    ASSERT_TRUE(cloud_test::WaitFor([&] { return host.finished == 1; }, 10000));
    EXPECT_EQ(UploadRequests(selected.server).size(), 3u);

    // A second host on the same server with an empty workspace has nothing for "transfer all" to
    // send.
    FakeHost empty;
    CloudCommands emptyCommands(empty);
    empty.Connect(selected);
    emptyCommands.OnCmTransferAllToCloud();
    EXPECT_EQ(empty.log.messages,
              (std::vector<Message>{{"Fixture, nothing to transfer to cloud", true, true}}));
}

// Before the server's manufacturer list has come no name is known: a limited
// user is told that, not that the name is wrong.
TEST_F(CloudCommandsTest, WithoutTheServersManufacturerListALimitedUserIsToldSo)
{
    // The server has no manufacturers, so Connect's wait is met at once, before any list has
    // arrived.
    host.Connect(selected);
    SignIn(false);
    auto fixture = Fixture("Spot", "Acme", kAnn);
    host.AddNode(*fixture);
    selected.server.ClearLog();
    commands.OnCmTransferToCloud();
    EXPECT_EQ(host.log.messages,
              (std::vector<Message>{{"No manufacturer list from the server yet, unable to check the manufacturer "
                                     "name - try again once in sync",
                                     true,
                                     true}}));
    EXPECT_TRUE(UploadRequests(selected.server).empty());
}

TEST_F(CloudCommandsTest, RemovalNeedsTheServersOwnerOrAnAdministrator)
{
    // Both fixtures are seeded before Connect, so the sync caches them with their server-side
    // owners.
    const int acme = selected.model.AddManufacturer(QStringLiteral("Acme"));
    auto bobs = Fixture("Spot", "Acme", kBob);
    auto anns = Fixture("Wash", "Acme", kAnn);
    Seed(selected.model, *bobs, acme);
    Seed(selected.model, *anns, acme);
    host.Connect(selected);
    selected.server.ClearLog();

    // The workspace copy claims Ann; the server's record says Bob.
    bobs->mOwner = kAnn;
    host.AddNode(*bobs);
    SignIn(false);
    // A limited user is refused for Bob's fixture, for a GUID the server never held, and for
    // anything on production (index 0).
    commands.OnCmRemoveFromCloud();
    auto uncached = Fixture("Flood", "Acme", kAnn);
    host.AddNode(*uncached);
    commands.OnCmRemoveFromCloud();
    host.serverIndex = 0;
    host.AddNode(*anns);
    commands.OnCmRemoveFromCloud();
    EXPECT_EQ(host.log.messages,
              (std::vector<Message>{
                  {"Fixture not owned, unable to remove from cloud", true, true},
                  {"Fixture not found in the server's cache yet, unable to remove from cloud - try again once "
                   "in sync",
                   true,
                   true},
                  {"Only administrators may remove fixtures from the production cloud", true, true}}));
    // The always-false condition only runs the event loop for a while, so a stray request would
    // have time to reach the log.
    cloud_test::WaitFor([] { return false; }, 100);
    EXPECT_TRUE(UploadRequests(selected.server).empty()) << "a refusal sends nothing";

    host.serverIndex = 1;
    // Back on index 1, the selected fixture is still Ann's, so Ann may remove it.
    commands.OnCmRemoveFromCloud();
    ASSERT_TRUE(cloud_test::WaitFor([&] { return UploadRequests(selected.server).size() == 1; }, 10000));
    SignIn(true);
    host.serverIndex = 0;
    // The selection is cleared first, so the first selected row is Bob's new node and not Ann's
    // earlier one.
    host.tree->selectionModel()->clearSelection();
    host.AddNode(*bobs);
    // An administrator's removal goes through the connected selected server even with index 0. It
    // is logged there after Ann's.
    commands.OnCmRemoveFromCloud();
    ASSERT_TRUE(cloud_test::WaitFor([&] { return UploadRequests(selected.server).size() == 2; }, 10000));
    EXPECT_EQ(UploadRequests(selected.server),
              (std::vector<std::string>{"fixture/remove " + Guid(*anns), "fixture/remove " + Guid(*bobs)}));
}

TEST_F(CloudCommandsTest, CommandsWithoutASelectedFixtureStop)
{
    SignIn(true);
    host.Connect(selected);
    // No node was added, so all four commands stop at FindFixtureNode's "Please select fixture",
    // and the search sets no filter.
    commands.OnCmTransferToCloud();
    commands.OnCmRemoveFromCloud();
    commands.OnCmFixtureIntegrityCheck();
    commands.SearchFixtureLibrary();
    const Message select{"Please select fixture", true, true};
    EXPECT_EQ(host.log.messages, std::vector<Message>(4, select));
    EXPECT_TRUE(host.filterModes.empty());
    EXPECT_TRUE(UploadRequests(selected.server).empty());
}

TEST_F(CloudCommandsTest, CheckFixtureAndSearchSimilar)
{
    FixtureNode* failing = host.AddNode(*fe_test::FixtureWithMode());
    commands.OnCmFixtureIntegrityCheck();
    // A failing check clears the output once, then logs a summary and the full report. The report
    // is rebuilt here by running IntegrityCheck on the same fixture.
    ASSERT_EQ(host.log.messages.size(), 2u);
    EXPECT_EQ(host.clears, 1);
    EXPECT_EQ(host.log.messages[0], (Message{"Integrity check: Failed", true, true}));
    std::ostringstream report;
    failing->GetEditFixture().IntegrityCheck(report);
    EXPECT_EQ(host.log.messages[1], (Message{report.str(), true, false}));

    host.AddNode(*Fixture("Spot", "Acme"));
    commands.OnCmFixtureIntegrityCheck();
    // The clear before this check leaves only the pass message.
    EXPECT_EQ(host.log.messages, (std::vector<Message>{{"Integrity check: Passed", false, true}}));
    commands.SearchFixtureLibrary();
    // The search uses the newly selected "Spot" fixture, which has one mode.
    EXPECT_EQ(host.filterModes, std::vector<unsigned int>{1});
}

TEST_F(CloudCommandsTest, LimitedUsersCannotRunAdministratorCommands)
{
    SignIn(false);
    host.Connect(selected);
    // The paths are set so that no file or folder chooser decides the outcome. The privilege check
    // alone refuses all three commands.
    host.openFile = QStringLiteral("/nonexistent.cef");
    host.openDir = QStringLiteral("/nonexistent");
    commands.OnAddNewFixturesFromPublic();
    commands.OnCmUploadCef();
    commands.OnCmUploadCefDir();
    const Message refused{"Only administrators may use this command", true, true};
    EXPECT_EQ(host.log.messages, std::vector<Message>(3, refused));
    EXPECT_TRUE(host.waits.empty());
}

} // namespace
