// The administrators' cloud commands: new fixtures from the public server,
// and CEF files and folders converted and uploaded, against loopback servers.

#include "CloudCommandsTestUtil.h"

#include "KSFixtureLib/CefFixtureTestUtil.h"
#include "KSFixtureLib/UploadMemoryReserve.h"
#include "source/CloudCommands.h"
#include "source/GlobalPrivilege.h"

#include <QDir>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <new>

namespace {

using namespace cloud_cmd_test;
using upload_test::Message;

// Every test here runs as an administrator against two loopback servers, the selected one and a
// public one. The fields are built in declaration order, so the host exists before commands takes
// it by reference in its initializer.
class CloudCommandsAdminTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The privilege is a process-wide global. TearDown puts it back to limited user so that it
        // does not carry into later tests in the same binary.
        privilege::gGlobalPrivilege = privilege::kAdministrator;
        host.email = QStringLiteral("admin@example.com");
    }
    void TearDown() override { privilege::gGlobalPrivilege = privilege::kLimitedUser; }

    // Collects the GUIDs in the order the workspace model lists its fixture nodes, so callers can
    // compare the result with an ordered expected list.
    std::vector<std::string> WorkspaceGuids()
    {
        std::vector<std::string> guids;
        for (FixtureNode* node : host.tree->mModel->GetFixtureNodes())
            guids.push_back(node->GetEditFixture().mGuid.c_str());
        return guids;
    }
    void WriteFile(QString const& path, QString const& text)
    {
        // Creates the parent folders first, so nested paths such as "sub/b.cef" can be written. A
        // failed ASSERT_TRUE here returns from this helper only, not from the calling test.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    // Both servers run on loopback. selected plays the cloud server the host is connected to, and
    // publicServer is reached through host.hosts[1].
    cloud_test::LoopbackServer selected;
    cloud_test::LoopbackServer publicServer;
    FakeHost host;
    CloudCommands commands{host};
};

// Twelve new public fixtures arrive over three runs of five, five and two. One fixture cached on
// the selected server and one already in the workspace count as known and are never added.
TEST_F(CloudCommandsAdminTest, NewFixturesFromPublicComeFiveAtATime)
{
    const int maker = publicServer.model.AddManufacturer(QStringLiteral("Maker"));
    const int selectedMaker = selected.model.AddManufacturer(QStringLiteral("Maker"));
    std::vector<std::string> fresh;
    for (int n = 0; n < 12; ++n) {
        auto fixture = Fixture(QStringLiteral("Public %1").arg(n).toUtf8().constData(), "Maker");
        Seed(publicServer.model, *fixture, maker);
        fresh.push_back(fixture->mGuid.c_str());
    }
    // Known already: one in the selected server's cache, one in the workspace.
    auto cached = Fixture("Cached", "Maker");
    Seed(publicServer.model, *cached, maker);
    Seed(selected.model, *cached, selectedMaker);
    auto inWorkspace = Fixture("Mine", "Maker");
    Seed(publicServer.model, *inWorkspace, maker);
    host.serverIndex = 2;
    // hosts[1] is the address used to reach the public cloud, as the unreachable-server test also
    // shows.
    host.hosts[1] = upload_test::HostOf(publicServer.server);
    host.Connect(selected);
    // The "Mine" fixture is placed in the workspace before any run, so it is known and stays at
    // the head of the expected list.
    host.AddNode(*inWorkspace);
    // What the panel shows does not decide what is known.
    host.library.SwitchStore(lxe::kCloudStore, false);

    // The command adds fixtures in sys::ClassId order, so fresh is sorted the same way to build
    // the expected prefix of each run.
    std::sort(fresh.begin(), fresh.end(), [](std::string const& a, std::string const& b) {
        return sys::ClassId(a.c_str()) < sys::ClassId(b.c_str());
    });
    std::vector<std::string> expected{inWorkspace->mGuid.c_str()};
    // expected starts with one GUID, so the slice starts at size()-1. Run one takes fresh[0..5),
    // run two fresh[5..10), run three fresh[10..12), giving 13 nodes.
    for (std::size_t added : {5u, 5u, 2u}) {
        commands.OnAddNewFixturesFromPublic();
        expected.insert(expected.end(),
                        fresh.begin() + (expected.size() - 1),
                        fresh.begin() + (expected.size() - 1 + added));
        EXPECT_EQ(WorkspaceGuids(), expected);
    }
    // A fourth run finds everything known. It still shows the wait and opens the public cache,
    // which is why there are 4 waits and 4 prepared entries.
    commands.OnAddNewFixturesFromPublic();
    EXPECT_EQ(WorkspaceGuids().size(), 13u) << "everything known: nothing added";
    EXPECT_TRUE(host.log.messages.empty());
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(host.waits, std::vector<std::string>(4, "Downloading Fixtures / In Progress..."));
    EXPECT_EQ(host.prepared, std::vector<std::string>(4, host.hosts[1].toStdString()))
        << "the public cache is opened off the GUI thread first";
    // Nodes added from the public server must end as ordinary nodes, not temporary ones.
    for (FixtureNode* node : host.tree->mModel->GetFixtureNodes())
        EXPECT_FALSE(node->IsTemporary());
}

// No confirm answer is given, and nothing is added. Three fixtures over two runs give 3 × 2 = 6
// questions, so a refused maker is asked about again for every fixture, within one run and across
// runs.
TEST_F(CloudCommandsAdminTest, RefusedManufacturersStayNew)
{
    const int maker = publicServer.model.AddManufacturer(QStringLiteral("Odd Maker"));
    for (int n = 0; n < 3; ++n)
        Seed(publicServer.model,
             *Fixture(QStringLiteral("Odd %1").arg(n).toUtf8().constData(), "Odd Maker"),
             maker);
    host.serverIndex = 2;
    host.hosts[1] = upload_test::HostOf(publicServer.server);
    host.Connect(selected);
    commands.OnAddNewFixturesFromPublic();
    commands.OnAddNewFixturesFromPublic();
    EXPECT_EQ(host.asked, std::vector<std::string>(6, "Odd Maker")) << "cancelled names are not remembered";
    EXPECT_TRUE(WorkspaceGuids().empty());
}

TEST_F(CloudCommandsAdminTest, AnUnreachablePublicServerEndsWithAMessage)
{
    // Listening and then closing yields a local port with no listener, so the connection to the
    // public host is refused rather than left to time out.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    host.serverIndex = 2;
    host.hosts[1] = QStringLiteral("127.0.0.1:%1").arg(port);
    host.Connect(selected);
    commands.OnAddNewFixturesFromPublic();
    EXPECT_EQ(host.log.messages,
              (std::vector<Message>{{"Unable to reach the public cloud, no fixtures added", true, true}}));
    EXPECT_TRUE(WorkspaceGuids().empty());
}

// Builds a CEF document of three fixtures: a plain dimmer, "Empty" with only an aperture and no
// mode, and "Broken" whose one channel has no type. Only one of them converts.
QString ThreeFixtureFile()
{
    using namespace cef_test;
    return Document(
        {DimmerFixture(),
         Fixture(Aperture(),
                 QStringLiteral(R"(Identifier="{3A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}" )"
                                R"(Version="1" Brand="Acme" Name="Empty")")),
         QStringLiteral(R"(<Fixture Identifier="{1A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}" )"
                        R"(Version="1" Brand="B" Name="Broken">)")
             + Aperture()
             + QStringLiteral(R"(<DmxMode Name="A" DmxChannels="1"><ChannelLayout>)"
                              R"(<Channel Name="No type"/></ChannelLayout></DmxMode></Fixture>)")});
}

// The two conversion failures from ThreeFixtureFile are joined into one log line. The fixture that
// converted is still uploaded, after its manufacturer and class.
TEST_F(CloudCommandsAdminTest, UploadCefReportsItsFailuresInOneLine)
{
    selected.model.AddManufacturer(QStringLiteral("Acme"));
    host.Connect(selected);
    QTemporaryDir folder;
    host.openFile = folder.filePath(QStringLiteral("fixtures.cef"));
    WriteFile(host.openFile, ThreeFixtureFile());
    commands.OnCmUploadCef();
    EXPECT_EQ(host.log.messages,
              (std::vector<Message>{{"CEF Error: ERROR, Error: ASSERT failed", true, true}}));
    // The upload carries on after OnCmUploadCef returns. WaitFor polls for up to 10000 ms until
    // the host counts one finished upload.
    ASSERT_TRUE(cloud_test::WaitFor([&] { return host.finished == 1; }, 10000));
    EXPECT_EQ(UploadRequests(selected.server),
              (std::vector<std::string>{"manufacturer/add Acme",
                                        "fixtureclass/add",
                                        "fixture/add {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"}));

    host.log.messages.clear();
    // An unclosed Fixture element makes the file unreadable, reported with the parser's reason and
    // line.
    WriteFile(host.openFile, QStringLiteral("<Library><Fixture></Library>"));
    commands.OnCmUploadCef();
    EXPECT_EQ(host.log.messages,
              (std::vector<Message>{
                  {"CEF, unable to process the file: tag mismatch at line 1", true, true}}));

    // An empty openFile plays a cancelled open dialog.
    host.openFile = QString();
    host.log.messages.clear();
    commands.OnCmUploadCef();
    EXPECT_TRUE(host.log.messages.empty()) << "a cancelled file dialog does nothing";
}

TEST_F(CloudCommandsAdminTest, UploadCefSaysWhyAFileIsRefused)
{
    host.Connect(selected);
    QTemporaryDir folder;
    host.openFile = folder.filePath(QStringLiteral("deep.cef"));
    QFile file(host.openFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Library>\n<Fixture>" + QByteArray("<a>").repeated(6000) + QByteArray("</a>").repeated(6000)
               + "</Fixture></Library>");
    file.close();
    commands.OnCmUploadCef();
    EXPECT_EQ(host.log.messages,
              (std::vector<Message>{{"CEF, unable to process the file: elements are nested deeper than 32 levels "
                                     "at line 2",
                                     true,
                                     true}}));
}

// A large file shows how far it got on the bar, which is free again afterwards.
TEST_F(CloudCommandsAdminTest, UploadCefShowsProgressOnALargeFile)
{
    host.Connect(selected);
    QTemporaryDir folder;
    host.openFile = folder.filePath(QStringLiteral("large.cef"));
    QStringList fixtures;
    // 400 fixtures, each with 16 KiB of notes, make a file of several megabytes, enough for the
    // read to report progress more than once.
    for (int i = 0; i < 400; ++i)
        fixtures << cef_test::Fixture(QStringLiteral("<Class>Laser</Class><Notes>%1</Notes>")
                                          .arg(QString(16 * 1024, QLatin1Char('n'))));
    WriteFile(host.openFile, cef_test::Document(fixtures));
    QSignalSpy progress(&host.bar, &QProgressBar::valueChanged);
    commands.OnCmUploadCef();
    EXPECT_GT(progress.count(), 1);
    EXPECT_TRUE(host.bar.isHidden());
    // The progress bar must be released to the host's activity once the upload ends, or the next
    // command could not take it.
    EXPECT_FALSE(host.Activity().IsProgressBarTaken());
    ASSERT_EQ(host.log.messages.size(), 1u);
    // rfind with position 0 is a prefix check: the message starts with these words, and the rest
    // is not fixed here.
    EXPECT_EQ(host.log.messages[0].text.rfind("CEF Error: Unsupported Fixture, Unsupported Fixture", 0), 0u);
}

// A shortage thrown by a handler while the read lets the event loop run has
// crossed Qt's frames, which run no cleanup: it ends the program, as it
// would anywhere in Qt's code, and is not taken for a file that could not be
// read.
TEST_F(CloudCommandsAdminTest, AShortageInAHandlerWhileUploadCefReadsEndsTheProgram)
{
    // The threadsafe style re-runs the test binary up to the death statement instead of forking a
    // process that already has threads, which Qt starts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    host.openFile = folder.filePath(QStringLiteral("large.cef"));
    QStringList fixtures;
    for (int i = 0; i < 400; ++i)
        fixtures << cef_test::Fixture(
            QStringLiteral("<Notes>%1</Notes>").arg(QString(16 * 1024, QLatin1Char('n'))));
    WriteFile(host.openFile, cef_test::Document(fixtures));
    struct ShortOfMemory : QObject {
        // The posted event is delivered only when the read processes events. The throw then leaves
        // through Qt's event dispatch, and std::terminate prints "terminate called".
        bool event(QEvent*) override { throw std::bad_alloc(); }
    } handler;
    EXPECT_DEATH(
        {
            QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
            commands.OnCmUploadCef();
        },
        "terminate called");
}

QString CefUploadGuid(int index)
{
    // The hex of 0x10000000 + index fills the first group with eight digits. Index 5 gives
    // "{10000005-4E5F-6071-8293-A4B5C6D7E8F9}". GUIDs are distinct for each index and keep file
    // order.
    return QStringLiteral("{%1-4E5F-6071-8293-A4B5C6D7E8F9}").arg(QString::number(0x10000000 + index, 16).toUpper());
}

// While the file is read, input reaches Stop alone; Stop ends the read before
// the next fixture, and the fixtures read before it are uploaded.
TEST_F(CloudCommandsAdminTest, UploadCefThreadTakesOnlyStopWhileItReads)
{
    selected.model.AddManufacturer(QStringLiteral("Acme"));
    host.Connect(selected);
    QTemporaryDir folder;
    host.openFile = folder.filePath(QStringLiteral("large.cef"));
    QStringList fixtures;
    // 200 fixtures with 8000 characters of notes each make a read long enough for many progress
    // reports before Stop is clicked.
    for (int i = 0; i < 200; ++i) {
        QString fixture = cef_test::DimmerFixture(
            QStringLiteral(R"(Identifier="%1" Version="1" Brand="Acme" Name="F%2")").arg(CefUploadGuid(i)).arg(i));
        fixture.insert(fixture.lastIndexOf(QStringLiteral("</Fixture>")),
                       QStringLiteral("<Notes>%1</Notes>").arg(QString(8000, QLatin1Char('n'))));
        fixtures << fixture;
    }
    WriteFile(host.openFile, cef_test::Document(fixtures));
    QPushButton other;
    other.show();
    QSignalSpy otherClicked(&other, &QPushButton::clicked);
    // A key press on the other button, which arrives when the read lets the
    // event loop run; and Stop halfway through the second pass.
    QObject::connect(&host.bar, &QProgressBar::valueChanged, &host.stop, [&](int value) {
        QCoreApplication::postEvent(&other, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier));
        QCoreApplication::postEvent(&other, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier));
        if (value >= 750)
            QTest::mouseClick(&host.stop, Qt::LeftButton);
    });
    commands.OnCmUploadCef();
    // None of the posted key presses clicked the other button while the read ran.
    EXPECT_EQ(otherClicked.count(), 0);
    // Drops any key events still queued, so they cannot click the button after the read and upset
    // the final count.
    QCoreApplication::removePostedEvents(&other);
    EXPECT_TRUE(host.stop.isHidden());
    ASSERT_EQ(host.log.messages.size(), 1u);
    const QRegularExpressionMatch stopped =
        QRegularExpression(QStringLiteral("^CEF, file reading stopped after (\\d+) fixtures; those are uploaded$"))
            .match(QString::fromStdString(host.log.messages[0].text));
    ASSERT_TRUE(stopped.hasMatch()) << host.log.messages[0].text;
    const int read = stopped.captured(1).toInt();
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 200);
    ASSERT_TRUE(cloud_test::WaitFor([&] { return host.finished == 1; }, 30000));
    std::vector<std::string> added;
    // Only the fixture/add requests are kept. They must match, in file order, the first read
    // fixtures: for example, 37 read gives GUIDs 0 through 36 and nothing more.
    for (std::string const& request : UploadRequests(selected.server))
        if (request.rfind("fixture/add", 0) == 0)
            added.push_back(request);
    ASSERT_EQ(int(added.size()), read);
    for (int i = 0; i < read; ++i)
        EXPECT_EQ(added[i], "fixture/add " + CefUploadGuid(i).toStdString());
    // After the upload, a real click on the other button is delivered again.
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(otherClicked.count(), 1) << "input reaches the window again";
}

// A fixture as large as the biggest of an outside library: many modes of
// many channels, a gobo wheel, under its own GUID and maker.
QString LargeCefFixture(int index, QString const& maker, int modes)
{
    using namespace cef_test;
    QString gobos = QStringLiteral("<Open/>");
    QString positions;
    // Slot 1 stays Open and slots 2 to 8 get gobos. The gobo id is slot + 100 × index padded to
    // eight digits, so index 3, slot 2 gives "00000302".
    for (int slot = 1; slot <= 8; ++slot) {
        if (slot > 1)
            gobos += QStringLiteral(R"(<Gobo Identifier="{%1-0000-4000-8000-000000000000}" Brand="%2" Name="G%3"/>)")
                         .arg(slot + 100 * index, 8, 10, QLatin1Char('0'))
                         .arg(maker)
                         .arg(slot);
        // Each of the eight wheel positions covers 32 DMX values: slot 1 covers 0–31 and slot 8
        // covers 224–255.
        positions += Command(QStringLiteral("SetWheelPosition"),
                             (slot - 1) * 32,
                             slot * 32 - 1,
                             0,
                             QStringLiteral(R"(WheelIndex="1" ToStartLevelPosition="%1" ToEndLevelPosition="%1")")
                                 .arg(slot));
    }
    QStringList const all = {
        Channel(QStringLiteral("Dimmer"), Command(QStringLiteral("SetLightIntensityLevel"), 0, 255)),
        Channel(QStringLiteral("Pan"), Command(QStringLiteral("Pan"), 0, 255)),
        Channel(QStringLiteral("Tilt"), Command(QStringLiteral("Tilt"), 0, 255)),
        Channel(QStringLiteral("Red"), Command(QStringLiteral("SetRedLightLevel"), 0, 255)),
        Channel(QStringLiteral("Green"), Command(QStringLiteral("SetGreenLightLevel"), 0, 255)),
        Channel(QStringLiteral("Blue"), Command(QStringLiteral("SetBlueLightLevel"), 0, 255)),
        Channel(QStringLiteral("Gobo"), positions),
        Channel(QStringLiteral("Focus"), Command(QStringLiteral("SetFocusLevel"), 0, 255)),
        Channel(QStringLiteral("Zoom"), Command(QStringLiteral("SetZoomLevel"), 0, 255)),
    };
    QString body = QStringLiteral("<Class>Moving Head</Class><Category>Spots %1</Category>").arg(index % 3)
        + Aperture() + QStringLiteral(R"(<Wheel Index="1"><Slots>%1</Slots></Wheel>)").arg(gobos);
    // Each mode keeps the first 9 − (mode + index) % 5 channels, so between five and nine. For
    // index 1, mode 0, (0+1) % 5 = 1, which drops Zoom.
    for (int mode = 0; mode < modes; ++mode)
        body += Mode(QStringLiteral("Mode %1").arg(mode), all.mid(0, all.size() - (mode + index) % 5));
    return Fixture(body,
                   QStringLiteral(R"(Identifier="%1" Version="2" Brand="%2" Name="Spot %3")")
                       .arg(CefUploadGuid(index), maker)
                       .arg(index));
}

// Each fixture reaches the server as its conversion gives it, with the name
// the administrator chose for an unknown maker.
TEST_F(CloudCommandsAdminTest, UploadCefSendsEachFixtureAsItConverts)
{
    selected.model.AddManufacturer(QStringLiteral("Acme"));
    host.Connect(selected);
    // The confirm callback renames an unknown maker and accepts it. "Acme" already exists on the
    // server, so only "Other" reaches the callback.
    host.confirm = [](QString& name) {
        name = QStringLiteral("Other Lighting");
        return true;
    };
    QStringList fixtures;
    for (int i = 0; i < 6; ++i)
        fixtures << LargeCefFixture(i, i % 2 == 0 ? QStringLiteral("Acme") : QStringLiteral("Other"), 1 + i);
    QTemporaryDir folder;
    host.openFile = folder.filePath(QStringLiteral("fixtures.cef"));
    WriteFile(host.openFile, cef_test::Document(fixtures));
    commands.OnCmUploadCef();
    EXPECT_TRUE(host.log.messages.empty());
    EXPECT_EQ(host.asked, std::vector<std::string>{"Other"}) << "asked once, the answer remembered";
    ASSERT_TRUE(cloud_test::WaitFor([&] { return host.finished == 1; }, 30000));

    std::vector<lxe::FixtureResult> results;
    // Converts the same file again, locally, to get each fixture's expected encrypted definition
    // to compare with what the server stored.
    ASSERT_TRUE(lxe::CEFFixtureReader::ProcessCefFixtureFile(host.openFile, results));
    std::vector<ks::test::FixtureServerModel::Fixture> const sent = selected.model.LiveFixtures();
    ASSERT_EQ(sent.size(), results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        auto* converted = dynamic_cast<lxe::FixtureClass*>(results[i].GetClass());
        ASSERT_NE(converted, nullptr) << results[i].GetError();
        // Odd fixtures were sent under the confirmed name, so the local conversion gets the same
        // manufacturer before its definition is encoded.
        if (i % 2 == 1)
            converted->mManufacturer.Set(CAF::String("Other Lighting"), false);
        CAF::String const expected = converted->AsEncryptedHex();
        // sent[i] is compared with results[i], so the server must hold the fixtures in file order.
        EXPECT_EQ(sent[i].guid, CefUploadGuid(int(i)));
        EXPECT_EQ(sent[i].numModes, int(i) + 1);
        EXPECT_TRUE(sent[i].definition == QString::fromUtf16(expected.A, int(expected.Len())))
            << "the definition differs from the converted class's";
    }
    std::vector<std::string> makers;
    for (auto const& maker : selected.model.Manufacturers())
        makers.push_back(maker.name.toStdString());
    EXPECT_EQ(makers, (std::vector<std::string>{"Acme", "Other Lighting"}));
}

// A Cancel in the Manufacturer Name box holds for the rest of the upload:
// that maker's fixtures are left out and named in one message, and its name
// is not asked again. The next upload asks again; a folder upload is one
// upload over all its files.
TEST_F(CloudCommandsAdminTest, ACancelledManufacturerNameIsAskedOncePerUpload)
{
    selected.model.AddManufacturer(QStringLiteral("Acme"));
    host.Connect(selected);
    // "Odd A" is cancelled and "Odd B" is confirmed under a new name.
    host.confirm = [](QString& name) {
        if (name == QLatin1String("Odd A"))
            return false;
        name = QStringLiteral("Odd B Lighting");
        return true;
    };
    // Builds a document of dimmers, one per maker given, with GUIDs numbered from first upward.
    const auto file = [](std::vector<char const*> const& makers, int first) {
        QStringList fixtures;
        for (std::size_t i = 0; i < makers.size(); ++i)
            fixtures << cef_test::DimmerFixture(
                QStringLiteral(R"(Identifier="%1" Version="1" Brand="%2" Name="F%3")")
                    .arg(CefUploadGuid(first + int(i)))
                    .arg(QLatin1String(makers[i]))
                    .arg(first + int(i)));
        return cef_test::Document(fixtures);
    };
    QTemporaryDir folder;
    host.openFile = folder.filePath(QStringLiteral("fixtures.cef"));
    // "Odd A" owns indexes 0, 3 and 5, which gives the "(3 fixture(s))" count. Indexes 1 and 4 are
    // "Odd B" and index 2 is "Acme", which the sent list below expects.
    WriteFile(host.openFile, file({"Odd A", "Odd B", "Acme", "Odd A", "Odd B", "Odd A"}, 0));
    const Message leftOutA{
        "CEF, manufacturer name not confirmed, not sent: \"Odd A\" (3 fixture(s))", false, true};
    commands.OnCmUploadCef();
    EXPECT_EQ(host.asked, (std::vector<std::string>{"Odd A", "Odd B"}));
    EXPECT_EQ(host.log.messages, std::vector<Message>{leftOutA});
    ASSERT_TRUE(cloud_test::WaitFor([&] { return host.finished == 1; }, 10000));
    std::vector<QString> sent;
    for (auto const& fixture : selected.model.LiveFixtures())
        sent.push_back(fixture.guid);
    EXPECT_EQ(sent, (std::vector<QString>{CefUploadGuid(1), CefUploadGuid(2), CefUploadGuid(4)}));

    host.log.messages.clear();
    // The same file again: "Odd B" is remembered as confirmed and not asked, while the cancelled
    // "Odd A" is asked once more.
    commands.OnCmUploadCef();
    EXPECT_EQ(host.asked, (std::vector<std::string>{"Odd A", "Odd B", "Odd A"}))
        << "a cancelled name is asked again by the next upload, a confirmed one is not";
    EXPECT_EQ(host.log.messages, std::vector<Message>{leftOutA});
    ASSERT_TRUE(cloud_test::WaitFor([&] { return host.finished == 2; }, 10000));

    host.log.messages.clear();
    host.openDir = folder.filePath(QStringLiteral("folder"));
    // The folder's two files hold three "Odd A" fixtures, indexes 10, 11 and 12. The one question
    // covers both files, and the same left-out message results.
    WriteFile(host.openDir + QStringLiteral("/a.cef"), file({"Odd A", "Odd A"}, 10));
    WriteFile(host.openDir + QStringLiteral("/b.cef"), file({"Odd A", "Acme"}, 12));
    QSignalSpy done(&commands, &CloudCommands::CefDirectoryFinished);
    commands.OnCmUploadCefDir();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(host.asked, (std::vector<std::string>{"Odd A", "Odd B", "Odd A", "Odd A"}));
    EXPECT_EQ(host.log.messages, std::vector<Message>{leftOutA});
    ASSERT_TRUE(cloud_test::WaitFor([&] { return host.finished == 3; }, 10000));
    // Index 13 is the Acme fixture in b.cef, the last one sent.
    EXPECT_EQ(selected.model.LiveFixtures().back().guid, CefUploadGuid(13));
}

// The desktop session ends the program while Upload Cef reads or asks: the
// read stops at its next step, no name is asked any more, nothing is sent,
// and the upload's memory reserve is let go.
TEST_F(CloudCommandsAdminTest, AnEndWhileUploadCefReadsOrAsksStopsThereAndSendsNothing)
{
    host.Connect(selected);
    QStringList fixtures;
    // 200 fixtures alternate between makers "Odd 0" and "Odd 1", neither known to the server, so
    // every fixture needs a confirmed name.
    for (int i = 0; i < 200; ++i) {
        QString fixture =
            cef_test::DimmerFixture(QStringLiteral(R"(Identifier="%1" Version="1" Brand="Odd %2" Name="F%3")")
                                        .arg(CefUploadGuid(i))
                                        .arg(i % 2)
                                        .arg(i));
        fixture.insert(fixture.lastIndexOf(QStringLiteral("</Fixture>")),
                       QStringLiteral("<Notes>%1</Notes>").arg(QString(8000, QLatin1Char('n'))));
        fixtures << fixture;
    }
    QTemporaryDir folder;
    host.openFile = folder.filePath(QStringLiteral("large.cef"));
    WriteFile(host.openFile, cef_test::Document(fixtures));
    struct Case {
        char const* name;
        int atProgress; // the first report at or past it; negative: in the first box
        char const* read;
    };
    // The three cases set the ending flag at the first progress report, at a report of 500 or
    // more, and on the first Manufacturer Name question, which is reached only after all 200
    // fixtures are read.
    const Case cases[] = {
        {"checking the file", 1, "0"},
        {"converting its fixtures", 500, "\\d+"},
        {"in the Manufacturer Name box", -1, "200"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        host.ending = false;
        host.asked.clear();
        host.log.messages.clear();
        int reports = 0;
        int atEnd = -1;
        // context is destroyed at the end of each case, and that drops this case's progress
        // connection before the next case connects its own.
        QObject context;
        QObject::connect(&host.bar, &QProgressBar::valueChanged, &context, [&](int value) {
            ++reports;
            // atEnd records the report count when the flag was set. Equal counts afterwards show
            // that no further progress was reported.
            if (c.atProgress >= 0 && atEnd < 0 && value >= c.atProgress) {
                host.ending = true;
                atEnd = reports;
            }
        });
        host.confirm = [&](QString&) {
            // For the progress cases the flag is left as the progress handler set it. In the box
            // case the first question sets it, so the second maker is never asked.
            host.ending = host.ending || c.atProgress < 0;
            return false;
        };
        commands.OnCmUploadCef();
        if (c.atProgress >= 0) {
            EXPECT_GT(atEnd, 0);
            EXPECT_EQ(reports, atEnd) << "the read went on";
        }
        // Only the box case reaches a question, and only once.
        EXPECT_EQ(host.asked.size(), c.atProgress < 0 ? 1u : 0u);
        ASSERT_EQ(host.log.messages.size(), 1u);
        const QString stopped = QStringLiteral(
            "^CEF, upload stopped after %1 fixtures read: the program is ending, nothing sent$");
        EXPECT_TRUE(QRegularExpression(stopped.arg(QLatin1String(c.read)))
                        .match(QString::fromStdString(host.log.messages[0].text))
                        .hasMatch())
            << host.log.messages[0].text;
        // Whatever point the read ended at, the memory reserve is released and the cloud is no
        // longer busy.
        EXPECT_FALSE(lxe::UploadMemoryReserve::Held());
        EXPECT_FALSE(host.cloud->IsBusy());
    }

    // A folder upload ends at its next file.
    host.ending = false;
    host.log.messages.clear();
    host.openDir = folder.path();
    QSignalSpy done(&commands, &CloudCommands::CefDirectoryFinished);
    commands.OnCmUploadCefDir();
    // The ending flag is set after OnCmUploadCefDir returns and before the event loop runs, so the
    // folder upload's first turn already sees it.
    host.ending = true;
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(host.log.messages,
              (std::vector<Message>{
                  {"CEF, directory upload stopped: the program is ending, nothing sent", true, true}}));
    EXPECT_TRUE(UploadRequests(selected.server).empty());
}

TEST_F(CloudCommandsAdminTest, AMissingFilterColourNamesTheCacheAndTheToolThatBuildsIt)
{
    using namespace cef_test;
    host.Connect(selected);
    QTemporaryDir folder;
    host.openFile = folder.filePath(QStringLiteral("filters.cef"));
    // The wheel uses kRedFilter as the filter identifier. The upload must explain the missing
    // colour by naming the colour cache file and the tool that builds it.
    const QString wheel =
        QStringLiteral(
            R"(<Wheel Index="1"><Slots><Filter Identifier="%1" Brand="Lee" Name="Red"/></Slots></Wheel>)")
            .arg(kRedFilter);
    WriteFile(host.openFile,
              Document({Fixture(QStringLiteral("<Class>Conventional</Class>") + Aperture() + wheel
                                + Mode(QStringLiteral("Standard"),
                                       {Channel(QStringLiteral("Dimmer"),
                                                Command(QStringLiteral("SetWhiteLightLevel"), 0, 255))}))}));
    commands.OnCmUploadCef();
    ASSERT_EQ(host.log.messages.size(), 1u);
    const std::string& text = host.log.messages[0].text;
    EXPECT_NE(text.find("Colour not found"), std::string::npos) << text;
    EXPECT_NE(text.find("KSColourMap.bin"), std::string::npos) << text;
    EXPECT_NE(text.find("CefFilterColourTool"), std::string::npos) << text;
}

// One Upload Cef sends at a time: another, asked for meanwhile, is refused
// before it reads anything, and leaves the running upload's memory reserve
// as it is; once that upload is done, the next one runs.
TEST_F(CloudCommandsAdminTest, UploadCefWhileAnUploadSendsIsRefusedBeforeItReads)
{
    selected.model.AddManufacturer(QStringLiteral("Acme"));
    // A 300 ms delay on manufacturer/add keeps the first upload sending while the second command
    // is given.
    selected.server.AddFault("/index.php/manufacturer/add", ks::test::Fault::Delay(300));
    host.Connect(selected);
    QTemporaryDir folder;
    host.openFile = folder.filePath(QStringLiteral("fixtures.cef"));
    WriteFile(host.openFile, cef_test::Document({cef_test::DimmerFixture()}));
    commands.OnCmUploadCef();
    ASSERT_TRUE(host.cloud->IsBusy());
    ASSERT_TRUE(lxe::UploadMemoryReserve::Held());
    // Pointing at a file that does not exist shows that the refusal comes before any read, since
    // reading would give a different message.
    host.openFile = folder.filePath(QStringLiteral("missing.cef"));
    commands.OnCmUploadCef();
    EXPECT_EQ(
        host.log.messages,
        (std::vector<Message>{{"CEF, unable to upload to cloud - an upload is still running", true, true}}));
    EXPECT_TRUE(lxe::UploadMemoryReserve::Held()) << "the running upload's reserve stays";
    ASSERT_TRUE(cloud_test::WaitFor([&] { return host.finished == 1; }, 10000));
    // The reserve is released only when the first upload finishes.
    EXPECT_FALSE(lxe::UploadMemoryReserve::Held());

    host.log.messages.clear();
    host.openFile = folder.filePath(QStringLiteral("fixtures.cef"));
    // With the first upload done, the same file uploads without any message.
    commands.OnCmUploadCef();
    EXPECT_TRUE(host.log.messages.empty());
    ASSERT_TRUE(cloud_test::WaitFor([&] { return host.finished == 2; }, 10000));
}

TEST_F(CloudCommandsAdminTest, UploadCefDirectoryGoesFileByFileWithProgress)
{
    selected.model.AddManufacturer(QStringLiteral("Acme"));
    host.Connect(selected);
    QTemporaryDir folder;
    WriteFile(folder.filePath(QStringLiteral("a.cef")), ThreeFixtureFile());
    WriteFile(
        folder.filePath(QStringLiteral("sub/b.cef")),
        cef_test::Document({cef_test::DimmerFixture(QStringLiteral(
            R"(Identifier="{2A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}" Version="1" Brand="Acme" Name="Third")"))}));
    WriteFile(folder.filePath(QStringLiteral("c.cef")), QStringLiteral("<Library><Fixture></Library>"));
    // d.txt holds valid CEF but is skipped because of its extension, while sub/b.cef is found in a
    // subfolder: the bar maximum is 3, one step per .cef file.
    WriteFile(folder.filePath(QStringLiteral("d.txt")), ThreeFixtureFile());
    host.openDir = folder.path();

    QSignalSpy done(&commands, &CloudCommands::CefDirectoryFinished);
    commands.OnCmUploadCefDir();
    EXPECT_FALSE(host.bar.isHidden());
    EXPECT_FALSE(host.stop.isHidden());
    EXPECT_EQ(host.bar.maximum(), 3);
    // The folder upload only schedules its work. Files are read on later event-loop turns, so no
    // message exists yet.
    EXPECT_TRUE(host.log.messages.empty()) << "nothing is read before the event loop runs";
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(host.bar.isHidden());
    EXPECT_TRUE(host.stop.isHidden());

    std::vector<std::string> texts;
    for (Message const& message : host.log.messages) {
        EXPECT_TRUE(message.isError && message.toStatusBar);
        texts.push_back(message.text);
    }
    // Sorting makes the comparison independent of the order in which the messages were logged.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts,
              (std::vector<std::string>{"CEF, unable to process \"a.cef\" ERROR\n",
                                        "CEF, unable to process \"a.cef\" Error: ASSERT failed\n",
                                        "CEF, unable to process \"c.cef\": tag mismatch at line 1\n"}));
    ASSERT_TRUE(cloud_test::WaitFor([&] { return host.finished == 1; }, 10000));
    // The two converted fixtures, one from a.cef and one from b.cef, go out together in a single
    // upload of six requests.
    EXPECT_EQ(UploadRequests(selected.server).size(), 6u) << "both converted fixtures in one upload";
}

TEST_F(CloudCommandsAdminTest, StopEndsAFolderUploadWithoutSending)
{
    selected.model.AddManufacturer(QStringLiteral("Acme"));
    host.Connect(selected);
    QTemporaryDir folder;
    for (char const* name : {"a.cef", "b.cef"})
        WriteFile(folder.filePath(QString::fromLatin1(name)),
                  cef_test::Document({cef_test::DimmerFixture()}));
    host.openDir = folder.path();
    QSignalSpy done(&commands, &CloudCommands::CefDirectoryFinished);
    commands.OnCmUploadCefDir();
    // Calling the pressed signal directly plays the Stop button being pressed before the first
    // file is read.
    host.stop.pressed();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(host.log.messages,
              (std::vector<Message>{{"CEF, directory upload stopped, nothing sent", true, true}}));
    EXPECT_TRUE(host.bar.isHidden());
    // Waits 50 ms with a condition that never holds, so that any late request would reach the
    // server before the check.
    cloud_test::WaitFor([] { return false; }, 50);
    EXPECT_TRUE(UploadRequests(selected.server).empty());

    host.log.messages.clear();
    // A folder with no CEF files neither shows the bar nor logs anything.
    host.openDir = QDir(folder.path()).filePath(QStringLiteral("empty"));
    QDir().mkpath(host.openDir);
    commands.OnCmUploadCefDir();
    EXPECT_TRUE(host.bar.isHidden()) << "a folder without CEF files does nothing";
    EXPECT_TRUE(host.log.messages.empty());
}

// A folder upload sends only where and for whom it started, and only while
// that user may upload: a change seen on any turn ends it, with its reason.
TEST_F(CloudCommandsAdminTest, AFolderUploadEndsWhenTheServerTheUserOrTheRightsChange)
{
    struct Case {
        char const* name;
        std::function<void(FakeHost&)> change;
        char const* message;
    };
    // Each change is made right after the folder upload starts. The next turn must notice it and
    // stop with the matching reason.
    const Case cases[] = {
        {"server",
         [](FakeHost& changed) { changed.serverIndex = 2; },
         "CEF, directory upload stopped: the cloud server changed, nothing sent"},
        {"user",
         [](FakeHost& changed) { changed.email = QStringLiteral("other@example.com"); },
         "CEF, directory upload stopped: the signed-in user changed, nothing sent"},
        {"rights",
         [](FakeHost&) { privilege::gGlobalPrivilege = privilege::kLimitedUser; },
         "CEF, directory upload stopped: only administrators may upload, nothing sent"},
    };
    selected.model.AddManufacturer(QStringLiteral("Acme"));
    host.Connect(selected);
    QTemporaryDir folder;
    for (char const* name : {"a.cef", "b.cef"})
        WriteFile(folder.filePath(QString::fromLatin1(name)), cef_test::Document({cef_test::DimmerFixture()}));
    host.openDir = folder.path();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The server index, the email and the privilege are restored at the start of each case, so
        // each case changes only one of them.
        host.serverIndex = 1;
        host.email = QStringLiteral("admin@example.com");
        privilege::gGlobalPrivilege = privilege::kAdministrator;
        host.log.messages.clear();
        QSignalSpy done(&commands, &CloudCommands::CefDirectoryFinished);
        commands.OnCmUploadCefDir();
        c.change(host);
        ASSERT_TRUE(done.wait(10000));
        EXPECT_EQ(host.log.messages, (std::vector<Message>{{c.message, true, true}}));
        EXPECT_TRUE(host.bar.isHidden());
    }
    // Waits 50 ms before checking, so that a late request from any of the three cases would have
    // arrived.
    cloud_test::WaitFor([] { return false; }, 50);
    EXPECT_TRUE(UploadRequests(selected.server).empty());
}

} // namespace
