// Uploads and removals against the loopback fixture server: the exact message
// sequences, what the server receives, and that nothing wedges the client.

#include "KSFixtureLib/CefFixtureReader.h"
#include "KSFixtureLib/CefXmlValues.h"
#include "KSFixtureLib/CloudDBInterface.h"
#include "KSFixtureLib/CloudSyncThread.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/QtText.h"

#include "CloudTestUtil.h"
#include "UploadTestUtil.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <sstream>
#include <thread>

namespace {

using namespace cloud_test;
using namespace upload_test;
using ks::test::Fault;

// One upload connection to the loopback server, with its own cache folder, network manager and
// recorded message log. The signal counters let tests wait for a given number of transfers or sync
// cycles.
struct Client {
    // db is built from folder.Path() in the initialiser list. This works because folder is
    // declared before db and members are built in declaration order.
    explicit Client(LoopbackServer& loopback, QString const& user = QString(),
                    QString const& password = QString(), int uploadTimeoutMs = 2000)
        : db(std::make_shared<lxe::LocalFixtureDB>(folder.Path()))
    {
        lxe::CloudConnectionOptions options;
        options.sync = FastOptions();
        // Uploads use the same test-trusting request settings as sync, with only their own
        // timeout.
        options.upload = FastOptions().request;
        options.upload.timeoutMs = uploadTimeoutMs;
        // The host is taken from the running loopback server. An empty user name makes the tests
        // expect requests with no authorization header.
        cloud = std::make_unique<lxe::CloudDB>(manager,
                                               lxe::FromQString(HostOf(loopback.server)),
                                               lxe::FromQString(user),
                                               lxe::FromQString(password),
                                               db,
                                               nullptr,
                                               options);
        // The CloudDB keeps a pointer to log. log is destroyed after the destructor body resets
        // cloud, so the pointer never outlives it.
        cloud->SetMessageLog(&log);
        // A marker is appended to the same log, so expected sequences show where Finished fell
        // among the messages; kFinished matches it.
        QObject::connect(cloud.get(), &lxe::CloudDB::Finished, [this] {
            ++finished;
            log.messages.push_back({"<Finished>", false, false});
        });
        QObject::connect(cloud.get(), &lxe::CloudDB::InSync, [this] { ++inSync; });
    }
    // As the library does at its end: the connection's sync thread ends elsewhere.
    ~Client()
    {
        // cloud is reset before the implicit member destruction, while manager, db and log still
        // exist.
        cloud.reset();
        lxe::CloudSyncThread::JoinRetired();
    }
    Client(Client const&) = delete;
    Client& operator=(Client const&) = delete;

    bool Transfer(std::vector<COMPtr<lxe::FixtureClass>> const& classes)
    {
        utl::InterfaceArray<IFixtureClass> list;
        for (auto const& fixtureClass : classes)
            list.Add(fixtureClass.Get());
        // The count is read before AddFixtures, so a Finished emitted during that call still
        // satisfies the wait. The result is false if AddFixtures refuses the list or no Finished
        // arrives within 10 s.
        const int before = finished;
        return cloud->AddFixtures(list) && WaitFor([this, before] { return finished > before; }, 10000);
    }

    bool SyncedAfter(int cycles)
    {
        // Counts InSync signals from now, so SyncedAfter(2) needs two further sync cycles.
        const int before = inSync;
        return WaitFor([this, before, cycles] { return inSync >= before + cycles; }, 10000);
    }

    localdb_test::CacheFolder folder;
    std::shared_ptr<lxe::LocalFixtureDB> db;
    QNetworkAccessManager manager;
    std::unique_ptr<lxe::CloudDB> cloud;
    RecordingLog log;
    // finished counts Finished signals and inSync counts InSync signals, both since construction;
    // tests compare against earlier readings.
    int finished = 0;
    int inSync = 0;
};

// The second field of each Message is compared as isError; expected sequences must match text and
// both flags.
const Message kNext{"Adding next fixture...", false, false};
const Message kManufacturerReply{"QueryAddManufacturer Response Received", false, false};
const Message kClassReply{"QueryAddFixtureClass Response Received", false, false};
const Message kAddReply{"AddFixture Response Received", false, false};
const Message kUploadDone{"Fixture Upload: Done", false, true};
const Message kEnd{"End of Transfer", false, false};
const Message kFailed{"Operation Failed", true, true};
const Message kCloudError{"Cloud Error", true, false};
const Message kFinished{"<Finished>", false, false};

// The replies of one added class.
std::vector<Message> const kAdded = {kManufacturerReply, kClassReply, kAddReply, kUploadDone};
// kDone is the tail of a finished transfer: one more kNext finds nothing left, then the end and
// the Finished marker.
std::vector<Message> const kDone = {kNext, kEnd, kFinished};

// Concatenates the parts in order, so expected logs can be written as reusable pieces.
std::vector<Message> Sequence(std::initializer_list<std::vector<Message>> parts)
{
    std::vector<Message> joined;
    for (std::vector<Message> const& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// A JSON reader that tells when it is deleted.
class TrackedReader : public lxe::JsonFixtureReader {
public:
    // deleted is held by reference, so the flag must outlive the reader; each test keeps it on its
    // own stack.
    TrackedReader(std::ostream& report, bool& deleted) : JsonFixtureReader(report), mDeleted(deleted) {}
    ~TrackedReader() override { mDeleted = true; }

private:
    bool& mDeleted;
};

// The log of a transfer that fails at its first manufacturer step. The Cloud Error comes after the
// Finished marker.
std::vector<Message> const kFailedAtManufacturer = {
    kNext, kManufacturerReply, kEnd, kFailed, kFinished, kCloudError};

class CloudUploadSyncThreadTest : public ::testing::Test {
protected:
    // Every test needs a QCoreApplication before any server, network manager or event loop exists.
    void SetUp() override { localdb_test::EnsureCoreApplication(); }
};

TEST_F(CloudUploadSyncThreadTest, UploadedNamesAndGuidsArriveInTheCacheExactly)
{
    LoopbackServer loopback;
    // The password holds a colon, a space and a non-ASCII letter, which checks that the
    // credentials reach the server intact.
    loopback.model.RequireCredentials(QStringLiteral("service"), QStringLiteral("p:ss wörd"));
    const auto plus = MakeUploadClass(QStringLiteral("A+B Lighting"), QStringLiteral("A+B Lighting"));
    const auto percent = MakeUploadClass(QStringLiteral("50% Dimmer"), QStringLiteral("Dim & Co"));
    const auto umlaut = MakeUploadClass(QStringLiteral("Ämber Wash"), QStringLiteral("Lüx"));
    ks::test::FixtureServerModel::Fixture existing;
    // A fixture with percent's guid already on the server, so with mUpdateExisting percent takes
    // the update path instead of the add path.
    existing.guid = QString::fromLatin1(lxe::ClassIdOf(percent).c_str());
    existing.name = QStringLiteral("Old Dimmer");
    existing.manufacturerId = loopback.model.AddManufacturer(QStringLiteral("Dim & Co"));
    existing.classId = loopback.model.AddFixtureClass(QStringLiteral("Old"));
    existing.definition = StoredDefinition(1);
    loopback.model.AddFixture(existing);
    percent->UploadState().mUpdateExisting = true;

    Client client(loopback, QStringLiteral("service"), QStringLiteral("p:ss wörd"));
    ASSERT_TRUE(client.Transfer({plus, percent, umlaut}));

    // The second class logs update replies in place of AddFixture and ends with Fixture Update:
    // Done, while the other two follow kAdded.
    const std::vector<Message> expected = Sequence({{kNext},
                                                    kAdded,
                                                    {kNext,
                                                     kManufacturerReply,
                                                     kClassReply,
                                                     {"UpdateFixture Response Received", false, false},
                                                     {"UpdateFixture Response value: 1", false, false},
                                                     {"Fixture Update: Done", false, true},
                                                     kNext},
                                                    kAdded,
                                                    kDone});
    EXPECT_EQ(client.log.messages, expected);
    EXPECT_FALSE(client.cloud->IsBusy());

    // Sync starts only after the upload. Two completed cycles are awaited so the cache has pulled
    // the uploaded classes.
    client.cloud->StartCloudUpdates();
    ASSERT_TRUE(client.SyncedAfter(2));
    for (auto const& fixtureClass : {plus, percent, umlaut}) {
        const COMPtr<IFixtureClass> cached = client.db->GetClass(lxe::ClassIdOf(fixtureClass));
        ASSERT_TRUE(cached.IsValid()) << lxe::LightNameOf(fixtureClass).utf8StdString();
        EXPECT_EQ(lxe::LightNameOf(cached).utf8StdString(), lxe::LightNameOf(fixtureClass).utf8StdString());
    }
    // Only requests whose path ends in /version or /get go without an authorization header; every
    // other request carries one.
    for (ks::test::HttpRequest const& request : loopback.server.Log())
        EXPECT_EQ(request.authorization.isEmpty(),
                  request.path.endsWith("/version") || request.path.endsWith("/get"))
            << request.path.constData();
}

TEST_F(CloudUploadSyncThreadTest, RemovalFollowedBySyncDeletesTheRow)
{
    LoopbackServer loopback;
    const auto fixtureClass = MakeUploadClass(QStringLiteral("Spot"), QStringLiteral("Maker"));
    Client client(loopback);
    ASSERT_TRUE(client.Transfer({fixtureClass}));
    client.cloud->StartCloudUpdates();
    const sys::ClassId guid = lxe::ClassIdOf(fixtureClass);
    // The class must reach the cache through sync before its removal can be seen to delete the
    // row.
    ASSERT_TRUE(WaitFor([&] { return client.db->Exists(guid); }, 10000));

    // Clearing the log leaves only the removal's messages to compare.
    client.log.messages.clear();
    EXPECT_TRUE(client.cloud->RemoveFixture(guid));
    ASSERT_TRUE(WaitFor([&] { return client.log.Has("Fixture Remove: Done"); }, 10000));
    const std::vector<Message> expected = {{"RemoveFixture Response Received", false, false},
                                           {"RemoveFixture Response value: 1", false, false},
                                           {"Fixture Remove: Done", false, true}};
    EXPECT_EQ(client.log.messages, expected);
    EXPECT_TRUE(WaitFor([&] { return !client.db->Exists(guid); }, 10000));
    // The single Finished came from the Transfer above, so the removal emitted none.
    EXPECT_EQ(client.finished, 1) << "a removal is no transfer";
    for (ks::test::HttpRequest const& request : loopback.server.Log())
        EXPECT_TRUE(request.authorization.isEmpty()) << "no user name, no credentials";
}

class CloudUploadTest : public ::testing::Test {
protected:
    void SetUp() override { localdb_test::EnsureCoreApplication(); }
};

TEST_F(CloudUploadTest, WrongCredentialsEndTheTransferAsACloudError)
{
    LoopbackServer loopback;
    // The server accepts only service with the password secret, so the client's wrong password is
    // refused at the first request.
    loopback.model.RequireCredentials(QStringLiteral("service"), QStringLiteral("secret"));
    Client client(loopback, QStringLiteral("service"), QStringLiteral("wrong"));
    const auto first = MakeUploadClass(QStringLiteral("One"), QStringLiteral("Maker"));
    const auto second = MakeUploadClass(QStringLiteral("Two"), QStringLiteral("Maker"));
    ASSERT_TRUE(client.Transfer({first, second}));
    // The failure comes at the first class's manufacturer step and the second class is never
    // tried.
    EXPECT_EQ(client.log.messages, kFailedAtManufacturer);
    EXPECT_FALSE(client.cloud->IsBusy());
    EXPECT_TRUE(loopback.model.LiveFixtures().empty());
}

TEST_F(CloudUploadTest, ATimedOutRequestEndsTheTransferAndTheNextOneRuns)
{
    LoopbackServer loopback;
    // The server never answers manufacturer/add, so the client's upload timeout has to end the
    // first transfer.
    loopback.server.AddFault("/index.php/manufacturer/add", Fault::NoAnswer());
    // Long enough for the second transfer's answers on a loaded machine.
    Client client(loopback, QString(), QString(), 5000);
    const auto fixtureClass = MakeUploadClass(QStringLiteral("Slow"), QStringLiteral("Maker"));
    ASSERT_TRUE(client.Transfer({fixtureClass}));
    // Nothing was received: the log gives the reason, not a received response.
    ASSERT_EQ(client.log.messages.size(), kFailedAtManufacturer.size());
    EXPECT_EQ(client.log.messages[0], kNext);
    // rfind with start position 0 tests for a prefix: the message must begin with this text and
    // carry a reason after it.
    EXPECT_EQ(client.log.messages[1].text.rfind("No response from the cloud: ", 0), 0u)
        << client.log.messages[1].text;
    EXPECT_GT(client.log.messages[1].text.size(), std::string("No response from the cloud: ").size());
    EXPECT_TRUE(client.log.messages[1].isError);
    // From index 2 on, the log must match the rest of the manufacturer failure sequence.
    EXPECT_TRUE(std::equal(
        kFailedAtManufacturer.begin() + 2, kFailedAtManufacturer.end(), client.log.messages.begin() + 2));

    client.log.messages.clear();
    // A second transfer of the same class has to complete, showing that the timeout left the
    // client able to transfer again.
    ASSERT_TRUE(client.Transfer({fixtureClass})) << "the client is not wedged";
    EXPECT_TRUE(client.log.Has("Fixture Upload: Done"));
    EXPECT_EQ(loopback.model.LiveFixtures().size(), 1u);
}

TEST_F(CloudUploadTest, ARemovalDuringATransferLeavesTheTransferRunning)
{
    LoopbackServer loopback;
    const auto kept = MakeUploadClass(QStringLiteral("Kept"), QStringLiteral("Maker"));
    Client client(loopback);
    ASSERT_TRUE(client.Transfer({kept}));
    client.log.messages.clear();

    // The transfer's first answer waits until the removal has ended.
    const auto answer = std::make_shared<std::atomic<bool>>(false);
    // The Held fault keeps manufacturer/add unanswered while answer stays false.
    loopback.server.AddFault("/index.php/manufacturer/add", Fault::Held(answer));
    const auto uploaded = MakeUploadClass(QStringLiteral("New"), QStringLiteral("Maker"));
    utl::InterfaceArray<IFixtureClass> list;
    list.Add(uploaded.Get());
    ASSERT_TRUE(client.cloud->AddFixtures(list));
    // A removal is accepted while a transfer is busy, but a second transfer is refused.
    EXPECT_TRUE(client.cloud->RemoveFixture(lxe::ClassIdOf(kept)));
    EXPECT_FALSE(client.cloud->AddFixtures(list)) << "one transfer at a time";
    // The removal's replies are all logged while the held transfer still waits for its first
    // answer.
    ASSERT_TRUE(WaitFor([&] { return client.log.Has("Fixture Remove: Done"); }, 60000));
    *answer = true;
    // Two Finished signals: one from the first Transfer and one from the transfer released here.
    ASSERT_TRUE(WaitFor([&] { return client.finished == 2; }, 60000));

    // The removal's messages sit between the transfer's kNext and its replies. Only New remains on
    // the server, because Kept was removed.
    const std::vector<Message> expected = Sequence({{kNext,
                                                     {"RemoveFixture Response Received", false, false},
                                                     {"RemoveFixture Response value: 1", false, false},
                                                     {"Fixture Remove: Done", false, true}},
                                                    kAdded,
                                                    kDone});
    EXPECT_EQ(client.log.messages, expected);
    const auto live = loopback.model.LiveFixtures();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live.front().name, QStringLiteral("New"));
}

TEST_F(CloudUploadTest, RefusedAndUnreadableReplies)
{
    struct Case {
        const char* name;
        QByteArray path;
        QByteArray body;
        std::vector<Message> tail;
    };
    // Each case replaces the server's reply on one path with the given body. tail is what is
    // logged after kNext and kManufacturerReply, which come first in every case.
    const Case cases[] = {
        {"refused add",
         "/index.php/fixture/add",
         R"({"success":false})",
         {kClassReply,
          kAddReply,
          {"Adding fixture Ämber Wash to cloud failed", true, true},
          kNext,
          kEnd,
          kFinished}},
        {"unparsable add",
         "/index.php/fixture/add",
         "<html>",
         {kClassReply,
          kAddReply,
          {"AddFixture Response, unable to parse reply message", false, false},
          kNext,
          kEnd,
          kFinished}},
        {"manufacturer id 0 refuses the class",
         "/index.php/manufacturer/add",
         R"({"success":true,"ID":"0"})",
         {{"Adding fixture Ämber Wash to cloud failed", true, true},
          {R"({"success":true,"ID":"0"})", false, false},
          kNext,
          kEnd,
          kFinished}},
        {"class id not a number",
         "/index.php/fixtureclass/add",
         R"({"success":true,"ID":"7x"})",
         {kClassReply, kEnd, kFailed, kFinished, kCloudError}},
        {"manufacturer ERROR",
         "/index.php/manufacturer/add",
         R"({"success":true,"ID":"3","x":"ERROR"})",
         {kEnd, kFailed, kFinished, kCloudError}},
    };
    // Each case runs on a fresh server and client, so no fault or log carries over between cases.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer loopback;
        loopback.server.AddFault(c.path, Fault::Body(c.body));
        Client client(loopback);
        ASSERT_TRUE(
            client.Transfer({MakeUploadClass(QStringLiteral("Ämber Wash"), QStringLiteral("Maker"))}));
        // Every case gets past the manufacturer request's "Response Received" before the tail
        // differs.
        std::vector<Message> expected = {kNext, kManufacturerReply};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(client.log.messages, expected);
    }
}

// The server refusing an update of a fixture it holds: the refusal shows in
// the status bar, not only in the log.
TEST_F(CloudUploadTest, ARefusedUpdateIsShownInTheStatusBar)
{
    LoopbackServer loopback;
    const auto fixtureClass = MakeUploadClass(QStringLiteral("Spot"), QStringLiteral("Maker"));
    fixtureClass->UploadState().mUpdateExisting = true;
    // The update is refused, so the value is logged as 0 with the error flag set and a refusal
    // message follows.
    loopback.server.AddFault("/index.php/fixture/update", Fault::Body(R"({"success":false})"));
    Client client(loopback);
    ASSERT_TRUE(client.Transfer({fixtureClass}));
    const std::vector<Message> expected =
        Sequence({{kNext, kManufacturerReply, kClassReply},
                  {{"UpdateFixture Response Received", false, false},
                   {"UpdateFixture Response value: 0", true, false},
                   {"UpdateFixture: refused by the server, nothing changed", true, true}},
                  kDone});
    EXPECT_EQ(client.log.messages, expected);
}

// A class the server will not take (its category answered with id 0) is
// reported with the server's message, and the classes after it still go.
TEST_F(CloudUploadTest, ARefusedClassDoesNotEndTheTransfer)
{
    LoopbackServer loopback;
    // Only class Two is refused here. The server's message field is logged after the failure, and
    // the transfer goes on to Three.
    loopback.server.AddFault("/index.php/fixtureclass/add",
                             Fault::Body(R"({"success":false,"ID":"0","message":"Category is empty"})"),
                             1);
    Client client(loopback);
    ASSERT_TRUE(client.Transfer({MakeUploadClass(QStringLiteral("One"), QStringLiteral("Maker")),
                                 MakeUploadClass(QStringLiteral("Two"), QStringLiteral("Maker")),
                                 MakeUploadClass(QStringLiteral("Three"), QStringLiteral("Maker"))}));
    const std::vector<Message> expected = Sequence(
        {{kNext},
         kAdded,
         {kNext, kManufacturerReply, kClassReply},
         {{"Adding fixture Two to cloud failed", true, true}, {"Category is empty", false, false}, kNext},
         kAdded,
         kDone});
    EXPECT_EQ(client.log.messages, expected);
    std::vector<QString> names;
    for (auto const& fixture : loopback.model.LiveFixtures())
        names.push_back(fixture.name);
    // LiveFixtures lists the fixtures in the order added, so One comes before Three with no Two.
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("One"), QStringLiteral("Three")}));
    EXPECT_FALSE(client.cloud->IsBusy());
}

// A connection that goes while it still carries work ends that work and says
// so: the transfer as failed, the removals as not made; nothing more is sent.
TEST_F(CloudUploadTest, DeletingTheClientEndsItsPendingWorkAndSaysSo)
{
    LoopbackServer loopback;
    // Neither the transfer's first request nor any removal is answered, so the work stays pending.
    loopback.server.AddFault("/index.php/manufacturer/add", Fault::NoAnswer());
    loopback.server.AddFault("/index.php/fixture/remove", Fault::NoAnswer());
    // The 60 s upload timeout keeps the pending requests from timing out before the client is
    // deleted.
    auto client = std::make_unique<Client>(loopback, QString(), QString(), 60000);
    utl::InterfaceArray<IFixtureClass> list;
    const auto first = MakeUploadClass(QStringLiteral("Gone"), QStringLiteral("Maker"));
    const auto second = MakeUploadClass(QStringLiteral("Also Gone"), QStringLiteral("Maker"));
    list.Add(first.Get());
    list.Add(second.Get());
    ASSERT_TRUE(client->cloud->AddFixtures(list));
    EXPECT_TRUE(client->cloud->RemoveFixture(lxe::ClassIdOf(first)));
    EXPECT_TRUE(client->cloud->RemoveFixture(lxe::ClassIdOf(second)));
    // Two requests have reached the server and are held without an answer.
    ASSERT_TRUE(WaitFor([&] { return loopback.server.Log().size() == 2; }, 5000));
    EXPECT_TRUE(client->cloud->HasPendingWork());
    // Four pending items: two fixtures of the transfer and two removals.
    EXPECT_EQ(client->cloud->PendingCount(), 4);
    RecordingLog after;
    // The closing messages go to a separate log. The Finished marker still goes to client->log
    // through the lambda, which is why the expected list here has no kFinished.
    client->cloud->SetMessageLog(&after);
    client->cloud.reset();
    // The condition never holds, so this only runs the event loop for 100 ms to let anything
    // queued by the deletion be delivered.
    WaitFor([] { return false; }, 100);
    const std::vector<Message> expected = {
        {"Removal stopped, the connection was closed: 2 removal(s) not confirmed by the server", true, true},
        kEnd,
        kFailed,
        {"Transfer stopped, the connection was closed: 2 fixture(s) not confirmed by the server", true, false}};
    EXPECT_EQ(after.messages, expected);
    // The deletion emits Finished once, for the transfer; the removals add none.
    EXPECT_EQ(client->finished, 1);
    // Nothing more is sent after the connection goes.
    EXPECT_EQ(loopback.server.Log().size(), 2u);
}

TEST_F(CloudUploadTest, AnAbandonedTransferLeavesTheClientReadyForTheNext)
{
    LoopbackServer loopback;
    loopback.server.AddFault("/index.php/fixtureclass/add", Fault::NoAnswer());
    Client client(loopback, QString(), QString(), 60000);
    // Abandon with no pending work logs nothing.
    client.cloud->Abandon("nothing to stop");
    EXPECT_TRUE(client.log.messages.empty()) << "nothing pending, nothing said";

    const auto fixtureClass = MakeUploadClass(QStringLiteral("Held"), QStringLiteral("Maker"));
    utl::InterfaceArray<IFixtureClass> list;
    list.Add(fixtureClass.Get());
    ASSERT_TRUE(client.cloud->AddFixtures(list));
    // The first two requests reach the server: the manufacturer, then the class request that is
    // never answered.
    ASSERT_TRUE(WaitFor([&] { return loopback.server.Log().size() == 2; }, 5000));
    EXPECT_EQ(client.cloud->PendingCount(), 1);
    client.cloud->Abandon("the test stopped it");
    // Abandon ends the transfer at once, and its message names the reason passed in and the one
    // unconfirmed fixture.
    EXPECT_FALSE(client.cloud->HasPendingWork());
    EXPECT_EQ(client.log.messages,
              Sequence({{kNext, kManufacturerReply, kEnd, kFailed, kFinished},
                        {{"Transfer stopped, the test stopped it: 1 fixture(s) not confirmed by the server", true, false}}}));

    // The faults are removed so the next transfer can complete.
    loopback.server.ClearFaults();
    client.log.messages.clear();
    ASSERT_TRUE(client.Transfer({fixtureClass})) << "the client is not wedged";
    EXPECT_TRUE(client.log.Has("Fixture Upload: Done"));
    EXPECT_EQ(loopback.model.LiveFixtures().size(), 1u);
}

// Gives its classes, then meets a shortage of memory, as Upload Cef's
// source does when a fixture cannot be built again.
class ShortOfMemorySource : public lxe::FixtureUploadSource {
public:
    // unbuilt is the count of classes that the source reports but cannot build; it only adds to
    // Remaining.
    ShortOfMemorySource(std::vector<COMPtr<lxe::FixtureClass>> classes, unsigned int unbuilt)
        : mClasses(std::move(classes)), mUnbuilt(unbuilt)
    {
    }

    COMPtr<IFixtureClass> Next() override
    {
        // Once the given classes run out, Next throws std::bad_alloc in place of another class.
        if (mNext == mClasses.size())
            throw std::bad_alloc();
        return COMPtr<IFixtureClass>(mClasses[mNext++].Get());
    }
    // Example: two classes and unbuilt 3 give Remaining 5 before the first Next, and 3 once both
    // have been taken.
    unsigned int Remaining() const override { return unsigned(mClasses.size() - mNext) + mUnbuilt; }

private:
    std::vector<COMPtr<lxe::FixtureClass>> mClasses;
    std::size_t mNext = 0;
    unsigned int mUnbuilt;
};

// A shortage while the upload runs in the network's slots, or as it starts,
// ends the transfer with a message naming what was not sent, and the client
// stays ready for the next.
TEST_F(CloudUploadTest, AShortageOfMemoryEndsTheTransferNamingWhatWasNotSent)
{
    struct Case {
        char const* name;
        int sent;
    };
    // With 0 classes the first Next throws as the transfer starts. With 1 class, one class is sent
    // before the throw. Either way 3 unbuilt fixtures stay unconfirmed.
    for (Case const c : {Case{"as the transfer starts", 0}, Case{"after a class was sent", 1}}) {
        SCOPED_TRACE(c.name);
        LoopbackServer loopback;
        Client client(loopback);
        std::vector<COMPtr<lxe::FixtureClass>> classes;
        for (int i = 0; i < c.sent; ++i)
            classes.push_back(MakeUploadClass(QStringLiteral("Sent %1").arg(i), QStringLiteral("Maker")));
        int const before = client.finished;
        ASSERT_TRUE(client.cloud->AddFixtures(std::make_unique<ShortOfMemorySource>(classes, 3)));
        ASSERT_TRUE(WaitFor([&] { return client.finished > before; }, 10000));
        EXPECT_EQ(loopback.model.LiveFixtures().size(), std::size_t(c.sent));
        ASSERT_FALSE(client.log.messages.empty());
        // The closing message counts the 3 unbuilt fixtures that were never sent.
        EXPECT_EQ(client.log.messages.back(),
                  (Message{"Transfer stopped, not enough memory: 3 fixture(s) not confirmed by the server", true, false}));
        EXPECT_TRUE(client.log.Has("Operation Failed"));
        EXPECT_FALSE(client.cloud->HasPendingWork());
        // After the shortage a normal transfer still goes through, so the server then holds one
        // more fixture.
        ASSERT_TRUE(client.Transfer({MakeUploadClass(QStringLiteral("Next"), QStringLiteral("Maker"))}));
        EXPECT_EQ(loopback.model.LiveFixtures().size(), std::size_t(c.sent) + 1);
    }
}

// A shortage on another thread, Qt's network thread say, gives up the
// upload's memory reserve: the upload stops at its next reply, naming what
// the server has not confirmed, and the reserve goes with it.
TEST_F(CloudUploadTest, AShortageElsewhereStopsTheTransferAtItsNextReply)
{
    LoopbackServer loopback;
    Client client(loopback);
    std::vector<COMPtr<lxe::FixtureClass>> classes;
    for (int i = 0; i < 3; ++i)
        classes.push_back(MakeUploadClass(QStringLiteral("Spot %1").arg(i), QStringLiteral("Maker")));
    int const finished = client.finished;
    ASSERT_TRUE(client.cloud->AddFixtures(std::make_unique<ShortOfMemorySource>(classes, 0)));
    // The transfer holds the memory reserve while it runs.
    ASSERT_TRUE(lxe::UploadMemoryReserve::Held());
    // Runs the installed new-handler on another thread, as if an allocation had failed there.
    std::thread(std::get_new_handler()).join();
    ASSERT_TRUE(WaitFor([&] { return client.finished > finished; }, 10000));
    // The stop comes before any of the three classes reaches the server.
    EXPECT_TRUE(loopback.model.LiveFixtures().empty());
    ASSERT_FALSE(client.log.messages.empty());
    EXPECT_EQ(client.log.messages.back(),
              (Message{"Transfer stopped, not enough memory: 3 fixture(s) not confirmed by the server", true, false}));
    // The reserve is released when the transfer ends.
    EXPECT_FALSE(lxe::UploadMemoryReserve::Held());
}

// A shortage on Qt's network thread can leave the request it was handling
// unanswered for good: one that spends the reserve while the reply is out
// stops the transfer without waiting for that reply.
TEST_F(CloudUploadTest, AShortageWhileAReplyIsOutStopsTheTransferWithoutIt)
{
    LoopbackServer loopback;
    // The class request is never answered and the 600 s upload timeout never fires, so only the
    // shortage can end the transfer.
    loopback.server.AddFault("/index.php/fixtureclass/add", Fault::NoAnswer());
    Client client(loopback, QString(), QString(), 600000);
    std::vector<COMPtr<lxe::FixtureClass>> classes;
    for (int i = 0; i < 3; ++i)
        classes.push_back(MakeUploadClass(QStringLiteral("Spot %1").arg(i), QStringLiteral("Maker")));
    int const finished = client.finished;
    ASSERT_TRUE(client.cloud->AddFixtures(std::make_unique<ShortOfMemorySource>(classes, 0)));
    EXPECT_TRUE(lxe::UploadMemoryReserve::Held());
    // The second request is the unanswered class request; the shortage is raised while it is out.
    ASSERT_TRUE(WaitFor([&] { return loopback.server.Log().size() == 2; }, 10000));
    std::thread(std::get_new_handler()).join();
    ASSERT_TRUE(WaitFor([&] { return client.finished > finished; }, 30000));
    // The server log still holds two requests, so the client sent nothing after the shortage.
    EXPECT_EQ(loopback.server.Log().size(), 2u) << "nothing sent after the shortage";
    ASSERT_FALSE(client.log.messages.empty());
    EXPECT_EQ(client.log.messages.back(),
              (Message{"Transfer stopped, not enough memory: 3 fixture(s) not confirmed by the server",
                       true,
                       false}));
    EXPECT_FALSE(lxe::UploadMemoryReserve::Held()) << "the reserve went with the transfer";
}

TEST_F(CloudUploadTest, ABatchUploadSendsEveryClassOfTheMatchingFilesInOrder)
{
    LoopbackServer loopback;
    QTemporaryDir folder;
    const auto first = MakeUploadClass(QStringLiteral("Ämber Wash"), QStringLiteral("Lüx"));
    const auto second = MakeUploadClass(QStringLiteral("Beam"), QStringLiteral("Maker"));
    // a.json and c.json are valid fixtures. b.json is unreadable, d.json is a folder, and e.txt
    // does not match *.json, so only a and c should reach the server.
    ASSERT_TRUE(first->WriteJSON(lxe::CefText(folder.filePath(QStringLiteral("a.json")))));
    ASSERT_TRUE(second->WriteJSON(lxe::CefText(folder.filePath(QStringLiteral("c.json")))));
    QFile broken(folder.filePath(QStringLiteral("b.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly) && broken.write("{ not a fixture") > 0);
    broken.close();
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("d.json")));
    ASSERT_TRUE(
        QFile::copy(folder.filePath(QStringLiteral("a.json")), folder.filePath(QStringLiteral("e.txt"))));

    Client client(loopback);
    std::ostringstream report;
    bool deleted = false;
    // AddFixtures takes the reader, and the test watches its deletion through the deleted flag.
    ASSERT_TRUE(client.cloud->AddFixtures(
        folder.path(), QStringLiteral("*.json"), std::make_unique<TrackedReader>(report, deleted)));
    EXPECT_TRUE(client.cloud->IsBusy());
    bool refusedDeleted = false;
    // While the batch runs, a second batch is refused and the reader passed with it is deleted at
    // once.
    EXPECT_FALSE(client.cloud->AddFixtures(
        folder.path(), QStringLiteral("*.json"), std::make_unique<TrackedReader>(report, refusedDeleted)));
    EXPECT_TRUE(refusedDeleted) << "a refused batch's reader is deleted";
    EXPECT_FALSE(client.cloud->StartAddFixture()) << "one transfer at a time";
    ASSERT_TRUE(WaitFor([&] { return client.finished == 1; }, 10000));
    EXPECT_TRUE(deleted) << "the reader goes with its batch";

    const auto pathOf = [&](char const* name) {
        return Message{folder.filePath(QString::fromLatin1(name)).toStdString(), false, false};
    };
    const Message start{"Starting batch add fixtures", false, false};
    // b.json is logged but adds no replies, and d.json and e.txt are not logged, so the server
    // receives a then c.
    const std::vector<Message> expected = Sequence({{start, kNext, pathOf("a.json"), start},
                                                    kAdded,
                                                    {kNext, pathOf("b.json"), pathOf("c.json")},
                                                    kAdded,
                                                    kDone});
    EXPECT_EQ(client.log.messages, expected);
    const auto live = loopback.model.LiveFixtures();
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].name, QStringLiteral("Ämber Wash"));
    EXPECT_EQ(live[0].guid, QString::fromLatin1(lxe::ClassIdOf(first).c_str()));
    EXPECT_EQ(live[1].name, QStringLiteral("Beam"));
}

TEST_F(CloudUploadTest, AFailedBatchStopsAndLetsItsReaderGo)
{
    LoopbackServer loopback;
    // The body ERROR on manufacturer/add fails the first file, and the batch stops before b.json.
    loopback.server.AddFault("/index.php/manufacturer/add", Fault::Body("ERROR"));
    QTemporaryDir folder;
    for (char const* name : {"a.json", "b.json"})
        ASSERT_TRUE(MakeUploadClass(QString::fromLatin1(name), QStringLiteral("Maker"))
                        ->WriteJSON(lxe::CefText(folder.filePath(QString::fromLatin1(name)))));
    Client client(loopback);
    std::ostringstream report;
    bool deleted = false;
    ASSERT_TRUE(client.cloud->AddFixtures(
        folder.path(), QStringLiteral("*.json"), std::make_unique<TrackedReader>(report, deleted)));
    ASSERT_TRUE(WaitFor([&] { return client.finished == 1; }, 10000));
    EXPECT_TRUE(deleted);
    std::vector<Message> expected = {{"Starting batch add fixtures", false, false},
                                     kNext,
                                     {folder.filePath(QStringLiteral("a.json")).toStdString(), false, false}};
    // The failure tail skips the leading kNext of kFailedAtManufacturer, because kNext and the
    // file path are already in the expected list.
    expected.insert(expected.end(), kFailedAtManufacturer.begin() + 1, kFailedAtManufacturer.end());
    EXPECT_EQ(client.log.messages, expected);
    EXPECT_FALSE(client.cloud->IsBusy());
}

TEST_F(CloudUploadTest, AnEmptyBatchEndsAtOnce)
{
    LoopbackServer loopback;
    QTemporaryDir folder;
    Client client(loopback);
    std::ostringstream report;
    // With no matching file the batch ends inside AddFixtures: the log is complete without a wait
    // and the server receives no request.
    ASSERT_TRUE(client.cloud->AddFixtures(
        folder.path(), QStringLiteral("*.json"), std::make_unique<lxe::JsonFixtureReader>(report)));
    const std::vector<Message> expected = Sequence({{{"Starting batch add fixtures", false, false}}, kDone});
    EXPECT_EQ(client.log.messages, expected);
    EXPECT_FALSE(client.cloud->IsBusy());
    EXPECT_TRUE(loopback.server.Log().empty());
}

TEST_F(CloudUploadTest, StartAddFixtureSendsTheLastListAgain)
{
    LoopbackServer loopback;
    const auto fixtureClass = MakeUploadClass(QStringLiteral("Again"), QStringLiteral("Maker"));
    Client client(loopback);
    ASSERT_TRUE(client.Transfer({fixtureClass}));
    client.log.messages.clear();
    // StartAddFixture sends the previous list again, so across both transfers the server receives
    // two fixture/add requests.
    ASSERT_TRUE(client.cloud->StartAddFixture());
    ASSERT_TRUE(WaitFor([&] { return client.finished == 2; }, 10000));
    EXPECT_EQ(client.log.messages[0], kNext);
    EXPECT_EQ(client.log.messages[1], kManufacturerReply);
    EXPECT_EQ(std::vector<Message>(client.log.messages.end() - 3, client.log.messages.end()), kDone);
    int adds = 0;
    for (ks::test::HttpRequest const& request : loopback.server.Log())
        adds += request.path == "/index.php/fixture/add" ? 1 : 0;
    EXPECT_EQ(adds, 2);
}

} // namespace
