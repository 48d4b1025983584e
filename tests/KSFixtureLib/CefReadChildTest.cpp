// Reading CEF files in a process of its own (CefReadChild, built without
// sanitizers): a shortage of memory under an address-space limit is a refusal,
// not a crash; and the import text of a fixture is the same bytes whatever
// Qt's hash seed, with attributes in the file's order. Upload Cef in a process
// of its own (cef_upload_child) under address-space limits sends or says there
// is not enough memory.

#include "CefChildTestUtil.h"
#include "CefFixtureTestUtil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace cef_test;

QString ReadChildIdentity(int index)
{
    return QStringLiteral(
               R"(Identifier="{%1-4E5F-6071-8293-A4B5C6D7E8F9}" Version="1" Brand="Acme" Name="F%2")")
        .arg(0x10000000 + index, 8, 16)
        .arg(index);
}

// A dimmer fixture that converts, padded with notes the converter passes over.
QString ReadChildPaddedFixture(int index, int noteCharacters)
{
    QString fixture = DimmerFixture(ReadChildIdentity(index));
    fixture.insert(fixture.lastIndexOf(QStringLiteral("</Fixture>")),
                   QStringLiteral("<Notes>%1</Notes>").arg(QString(noteCharacters, QLatin1Char('n'))));
    return fixture;
}

// A fixture with a colour wheel of the red filter.
QString ReadChildFilterFixture(int index)
{
    QString const wheel =
        QStringLiteral(R"(<Wheel Index="1" Name="Colours"><Slots><Open/>)"
                       R"(<Filter Identifier="%1" Brand="Lee" Name="Red"/></Slots></Wheel>)")
            .arg(kRedFilter);
    QString const position =
        Command(QStringLiteral("SetWheelPosition"),
                0,
                255,
                0,
                QStringLiteral(R"(WheelIndex="1" ToStartLevelPosition="1" ToEndLevelPosition="2")"));
    return Fixture(QStringLiteral("<Class>Moving Head</Class>") + Aperture() + wheel
                       + Mode(QStringLiteral("Standard"),
                              {Channel(QStringLiteral("Dimmer"),
                                       Command(QStringLiteral("SetLightIntensityLevel"), 0, 255)),
                               Channel(QStringLiteral("Colour"), position)}),
                   ReadChildIdentity(index));
}

// The colour cache the child reads, holding the red filter.
class ReadChildColourMap {
public:
    ReadChildColourMap()
    {
        RedFilterMap const map;
        EXPECT_TRUE(lxe::CefColourMap::WriteColourMap(mPath));
    }
    QString const& Path() const { return mPath; }

private:
    QTemporaryDir mDir;
    QString const mPath = mDir.filePath(QStringLiteral("KSColourMap.bin"));
};

// Under any limit the file reads whole or is refused for memory: no crash,
// and no fixture lost to a shortage as if it had failed to convert. Large
// notes make the conversion of the first fixture, which copies its text into
// the import text, the place where memory runs out under some of the limits;
// the last one takes its wheel's colour from the colour map.
TEST(CefReadChildTest, AShortageOfMemoryRefusesTheFileInsteadOfEndingTheProgram)
{
    CefFile const file(Document(
        {ReadChildPaddedFixture(0, 4000000), ReadChildPaddedFixture(1, 100), ReadChildFilterFixture(2)}));
    ReadChildColourMap const colours;
    qint64 const fileKiB = QFileInfo(file.Path()).size() / 1024;
    QString const refused = QStringLiteral("refused: not enough memory to read the file");

    int refusals = 0;
    int wholeReads = 0;
    for (int const times : {0, 1, 2, 4, 8, 12, 14, 16, 18, 20, 24, 32}) {
        SCOPED_TRACE(times);
        ChildOutcome const outcome =
            RunReadChild(file.Path(), times * fileKiB, {}, QStringLiteral("reports"), colours.Path());
        ASSERT_FALSE(outcome.crashed) << "a std::bad_alloc escaped";
        EXPECT_EQ(outcome.exitCode, 0);
        if (outcome.lines.value(0) == refused) {
            EXPECT_NE(times, 0);
            ++refusals;
            continue;
        }
        ASSERT_EQ(outcome.lines.value(0), QStringLiteral("read 3"));
        EXPECT_FALSE(outcome.lines.value(1).isEmpty()) << "the large fixture was lost";
        EXPECT_FALSE(outcome.lines.value(2).isEmpty());
        EXPECT_FALSE(outcome.lines.value(3).isEmpty()) << "the fixture with a filter was lost";
        ++wholeReads;
    }
    EXPECT_GT(refusals, 0);
    EXPECT_GT(wholeReads, 1);
}

// A spot as an outside library has it: three modes of up to twelve channels.
QString ReadChildSpot(int index)
{
    QStringList channels;
    for (char const* command : {"SetLightIntensityLevel",
                                "Pan",
                                "Tilt",
                                "SetRedLightLevel",
                                "SetGreenLightLevel",
                                "SetBlueLightLevel",
                                "SetFocusLevel",
                                "SetZoomLevel",
                                "SetShutterOpen"}) {
        channels << Channel(QLatin1String(command),
                            Command(QLatin1String(command), index % 7, 255 - index % 5));
    }
    channels << Channel(
        QStringLiteral("Strobe"),
        Command(QStringLiteral("SetShutterClosed"), 0, 31)
            + Command(QStringLiteral("SetShutterStrobe"),
                      32,
                      255,
                      0,
                      QStringLiteral(R"(ToStartLevelRate="1.5" ToEndLevelRate="%1")").arg(index % 30)));
    QString body = QStringLiteral("<Class>Moving Head</Class><Category>Spots</Category>") + Aperture();
    for (int mode = 0; mode < 3; ++mode)
        body +=
            Mode(QStringLiteral("Mode %1").arg(mode), channels.mid(0, channels.size() - mode - index % 3));
    return Fixture(body, ReadChildIdentity(index));
}

// Upload Cef keeps each fixture compressed once read and builds it whole
// again only as it is sent: under a limit of the reader's own needs and the
// file's size it reads and sends a file whose results, kept as converted,
// need more.
TEST(CefReadChildTest, AnUploadHoldsOneFixtureWholeAtATime)
{
    constexpr int kSpots = 6000;
    // What reading a file takes whatever its size: its chunks, one fixture's
    // tree and conversion.
    constexpr qint64 kReaderKiB = 24 * 1024;
    QStringList fixtures;
    for (int i = 0; i < kSpots; ++i)
        fixtures << ReadChildSpot(i);
    CefFile const file(Document(fixtures));
    fixtures.clear();
    qint64 const headroomKiB = kReaderKiB + QFileInfo(file.Path()).size() / 1024;

    ChildOutcome const kept = RunReadChild(file.Path(), headroomKiB, {}, QStringLiteral("results"));
    ASSERT_FALSE(kept.crashed);
    EXPECT_EQ(kept.lines.value(0), QStringLiteral("refused: not enough memory to read the file"));

    ChildOutcome const sent = RunReadChild(file.Path(), headroomKiB, {}, QStringLiteral("upload"));
    ASSERT_FALSE(sent.crashed);
    ASSERT_EQ(sent.lines.value(0), QStringLiteral("read %1").arg(kSpots)) << headroomKiB;
    EXPECT_EQ(sent.lines.size(), kSpots + 2) << "one line per fixture sent, and the last line's end";
    for (int i = 1; i <= kSpots && i < sent.lines.size(); ++i)
        ASSERT_TRUE(sent.lines[i].startsWith(QStringLiteral("<Fixture "))) << i;
}

// Upload Cef's child ends with the framework still registered, as a program
// that does not clean it up: the registry releases it at exit, and its
// subjects detach as it goes. Whatever the file gave, the child ends cleanly
// with everything it printed.
TEST(CefReadChildTest, AnUploadEndsCleanlyWhateverItConverted)
{
    ReadChildColourMap const colours;
    QString const spot = QDir(QStringLiteral(KS_CEF_SAMPLES)).filePath(QStringLiteral("spot.xml"));
    struct Case {
        char const* name;
        QString colourMap;
        int sent;
    };
    Case const cases[] = {
        {"no colour for its filter", {}, 0},
        {"its filter's colour", colours.Path(), 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ChildOutcome const outcome = RunReadChild(spot, 0, {}, QStringLiteral("upload"), c.colourMap);
        ASSERT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.lines.value(0), QStringLiteral("read 1"));
        EXPECT_EQ(outcome.lines.size(), c.sent + 2) << outcome.lines.join(QLatin1Char('|')).toStdString();
    }
}

// Under every limit an upload reads and sends the whole file, or is refused
// for memory, or sends the fixtures it could build and says how many were not
// sent: never a crash, never a fixture passed over in silence.
TEST(CefReadChildTest, AnUploadShortOfMemorySaysHowManyFixturesWereNotSent)
{
    constexpr int kSpots = 400;
    QStringList fixtures;
    for (int i = 0; i < kSpots; ++i)
        fixtures << ReadChildPaddedFixture(i, 20000 + 1000 * (i % 7));
    CefFile const file(Document(fixtures));
    fixtures.clear();
    QString const refused = QStringLiteral("refused: not enough memory to read the file");
    QRegularExpression const notSent(QStringLiteral("^not sent: not enough memory, (\\d+)$"));
    QSet<QString> outcomes;
    for (int headroomMiB = 4; headroomMiB <= 40; headroomMiB += 2) {
        SCOPED_TRACE(headroomMiB);
        ChildOutcome const outcome =
            RunReadChild(file.Path(), headroomMiB * 1024, {}, QStringLiteral("upload"));
        ASSERT_FALSE(outcome.crashed) << "a std::bad_alloc escaped";
        EXPECT_EQ(outcome.exitCode, 0);
        if (outcome.lines.value(0) == refused) {
            outcomes << QStringLiteral("refused");
            continue;
        }
        ASSERT_EQ(outcome.lines.value(0), QStringLiteral("read %1").arg(kSpots));
        int sent = 0;
        while (outcome.lines.value(1 + sent).startsWith(QStringLiteral("<Fixture ")))
            ++sent;
        QRegularExpressionMatch const match = notSent.match(outcome.lines.value(1 + sent));
        if (sent == kSpots) {
            outcomes << QStringLiteral("sent");
        } else {
            ASSERT_TRUE(match.hasMatch()) << outcome.lines.value(1 + sent).left(200).toStdString();
            EXPECT_EQ(sent + match.captured(1).toInt(), kSpots);
            outcomes << QStringLiteral("stopped");
        }
    }
    EXPECT_TRUE(outcomes.contains(QStringLiteral("sent")));
    EXPECT_GT(outcomes.size(), 1) << "some limit is short of memory";
}

// Nodes of every kind and attributes, in a fixture, in another element or in
// a document type the DOM reader judges whole (the whole-document read took
// those of any number): just below the bound a file reads with a peak
// bounded whatever the kind;
// forty times the bound it is refused before any tree is built, in a few
// MiB whatever the file's size.
TEST(CefReadChildTest, TheDomsPeakIsBoundedForNodesOfEveryKind)
{
    int const nodes = lxe::CefXmlLoader::kMaxFixtureNodes - 64;
    QByteArray const identity = ReadChildIdentity(0).toUtf8();
    QByteArray const fixture = "<Fixture " + identity + ">" + Aperture().toUtf8();
    QByteArray const tail =
        Mode(QStringLiteral("Standard"),
             {Channel(QStringLiteral("Dimmer"), Command(QStringLiteral("SetLightIntensityLevel"), 0, 255))})
            .toUtf8()
        + "</Fixture>";
    enum class Place { kFixture, kOtherElement, kDocumentType };
    struct Case {
        char const* name;
        QByteArray piece;
        int perPiece;
        Place place;
    };
    Case const cases[] = {
        {"comments", "<!---->", 1, Place::kFixture},
        {"processing instructions", "<?a?>", 1, Place::kFixture},
        {"references", "&a;<!---->", 3, Place::kFixture},
        {"CDATA sections", "<![CDATA[]]>", 1, Place::kFixture},
        {"attributes", ManyAttributes(1), 27, Place::kFixture},
        {"references in another element", "&a;<!---->", 3, Place::kOtherElement},
        {"comments in the document type", "<!---->", 1, Place::kDocumentType},
        {"instructions in the document type", "<?a?>", 1, Place::kDocumentType},
        {"notations in the document type", "<!NOTATION n SYSTEM 'x'>", 1, Place::kDocumentType},
    };
    CefFile const small(Document({DimmerFixture(ReadChildIdentity(0))}));
    long const baseline = RunReadChild(small.Path(), 0, {}, QStringLiteral("results")).peakKiB;
    ASSERT_GT(baseline, 0);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        for (int const times : {1, 40}) {
            QByteArray const pieces = c.piece.repeated(nodes / c.perPiece * times);
            // The root's attribute given twice sends the document type to the DOM reader.
            QByteArray const xml = c.place == Place::kFixture
                ? "<Library>" + fixture + pieces + tail + "</Library>"
                : c.place == Place::kOtherElement
                ? "<Library>" + fixture + tail + "<Other>" + pieces + "</Other></Library>"
                : "<!DOCTYPE Library [" + pieces + "]><Library A='1' A='1'>" + fixture + tail + "</Library>";
            CefFile const file(xml);
            ChildOutcome const outcome = RunReadChild(file.Path(), 0, {}, QStringLiteral("results"));
            ASSERT_FALSE(outcome.crashed);
            long const above = outcome.peakKiB - baseline;
            qint64 const fileKiB = xml.size() / 1024;
            std::printf("%s x%d: %lld KiB file, peak %ld KiB above a small file's (%.1fx)\n",
                        c.name,
                        times,
                        fileKiB,
                        above,
                        double(above) / double(fileKiB));
            if (times == 1) {
                EXPECT_EQ(outcome.lines.value(0), QStringLiteral("read 1"));
                EXPECT_LT(above, 160 * 1024);
            } else {
                EXPECT_TRUE(outcome.lines.value(0).contains(QStringLiteral("holds more than")))
                    << outcome.lines.value(0).toStdString();
                EXPECT_LT(above, 16 * 1024);
            }
        }
    }
}

// Each fixture's tree goes before the next one is built: four fixtures at
// the node bound peak about as high as one.
TEST(CefReadChildTest, FixturesAtTheNodeBoundPeakAsOneDoes)
{
    int const nodes = lxe::CefXmlLoader::kMaxFixtureNodes - 64;
    QByteArray const tail =
        Mode(QStringLiteral("Standard"),
             {Channel(QStringLiteral("Dimmer"), Command(QStringLiteral("SetLightIntensityLevel"), 0, 255))})
            .toUtf8()
        + "</Fixture>";
    QByteArray const attributes = ManyAttributes(nodes / 27);
    auto const fixtures = [&](int count) {
        QByteArray xml = "<Library>";
        for (int i = 0; i < count; ++i)
            xml +=
                "<Fixture " + ReadChildIdentity(i).toUtf8() + ">" + Aperture().toUtf8() + attributes + tail;
        return xml + "</Library>";
    };
    CefFile const small(Document({DimmerFixture(ReadChildIdentity(0))}));
    long const baseline = RunReadChild(small.Path(), 0, {}, QStringLiteral("results")).peakKiB;
    ASSERT_GT(baseline, 0);
    long above[2] = {};
    for (int const count : {1, 4}) {
        CefFile const file(fixtures(count));
        ChildOutcome const outcome = RunReadChild(file.Path(), 0, {}, QStringLiteral("results"));
        ASSERT_FALSE(outcome.crashed);
        ASSERT_EQ(outcome.lines.value(0), QStringLiteral("read %1").arg(count));
        above[count == 4] = outcome.peakKiB - baseline;
        std::printf(
            "%d fixture(s) at the node bound: peak %ld KiB above a small file's\n", count, above[count == 4]);
    }
    EXPECT_LT(above[1], above[0] * 5 / 4);
}

// The root's start tag is judged with all before it, the DOM reader's way; a
// long attribute of it is read in slices, never decoded whole a second time.
TEST(CefReadChildTest, ALongRootAttributeReadsInAFewTimesItsBytes)
{
    QByteArray const xml = "<Library Note=\""
        + QByteArray(int(lxe::CefXmlLoader::kMaxFixtureCharacters) - 4096, 'a') + "\">"
        + DimmerFixture(ReadChildIdentity(0)).toUtf8() + "</Library>";
    CefFile const file(xml);
    CefFile const small(Document({DimmerFixture(ReadChildIdentity(0))}));
    long const baseline = RunReadChild(small.Path(), 0, {}, QStringLiteral("results")).peakKiB;
    ChildOutcome const outcome = RunReadChild(file.Path(), 0, {}, QStringLiteral("results"));
    ASSERT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.lines.value(0), QStringLiteral("read 1"));
    long const above = outcome.peakKiB - baseline;
    std::printf(
        "a %lld KiB root attribute: peak %ld KiB above a small file's\n", qint64(xml.size() / 1024), above);
    EXPECT_LT(above, 5 * xml.size() / 1024);
}

// The attribute names of each start tag, in document order.
QStringList ReadChildAttributeOrder(QString const& xml)
{
    QStringList order;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        QStringList names;
        for (QXmlStreamAttribute const& attribute : reader.attributes())
            names << attribute.qualifiedName().toString();
        order << reader.qualifiedName().toString() + QLatin1Char(':') + names.join(QLatin1Char(','));
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return order;
}

TEST(CefReadChildTest, TheImportTextIsTheSameBytesUnderAnyHashSeedWithTheFilesAttributeOrder)
{
    // Many attributes in an order no hash keeps, with the characters Qt
    // escapes in values, a comment and CDATA holding tag-like text.
    QString const identity = QStringLiteral(
        R"(Zeta="z" Name="Spot" Brand="Acme" Version="3" Yankee="a &amp; &lt;b&gt; &quot;c&quot;" )"
        R"(Identifier="{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}" Alpha="&#9;tab" Mike="")");
    QString const fixture = Fixture(
        QStringLiteral("<Class>Conventional</Class><!-- <x b=\"1\" a=\"2\"> --><Notes><![CDATA[<q z=\"1\" "
                       "a=\"2\">]]></Notes>")
            + Aperture()
            + Mode(QStringLiteral("Standard"),
                   {Channel(
                       QStringLiteral("Dimmer"),
                       Command(QStringLiteral("SetWhiteLightLevel"),
                               0,
                               255,
                               0,
                               QStringLiteral(R"(Zulu="1" Kilo="2" Echo="3" Bravo="4" Xray="5" Delta="6")")),
                       QStringLiteral(R"(Wide="1" Coarse="0" Offset="4")"))}),
        identity);
    CefFile const file(Document({fixture}));

    QStringList texts;
    for (char const* seed : {"0", "1", "2", "12345"}) {
        ChildOutcome const outcome = RunReadChild(file.Path(), 0, QString::fromLatin1(seed));
        ASSERT_FALSE(outcome.crashed);
        ASSERT_EQ(outcome.lines.value(0), QStringLiteral("read 1")) << seed;
        texts << outcome.lines.value(1).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    }
    for (QString const& text : texts)
        EXPECT_EQ(text.toStdString(), texts.front().toStdString());
    EXPECT_EQ(ReadChildAttributeOrder(texts.front()), ReadChildAttributeOrder(fixture));
    EXPECT_TRUE(texts.front().contains(QStringLiteral(R"(Yankee="a &amp; &lt;b> &quot;c&quot;")")))
        << texts.front().toStdString();
    EXPECT_TRUE(texts.front().contains(QStringLiteral("<![CDATA[<q z=\"1\" a=\"2\">]]>")));
}

#ifdef KS_CEF_UPLOAD_CHILD
struct UploadChildRun {
    int headroomMiB;
    std::unique_ptr<QProcess> process;
};

// Upload Cef of a 31 MB file through the window's command to a loopback HTTPS
// server, with the address space limited, once the program stands, to what
// it holds and a headroom from too little for the read to more than the whole
// upload takes: Qt's network thread, OpenSSL and the server's own thread run
// short of memory there too. Every run ends with the first 30 fixtures sent,
// with a "not enough memory" message, or, for a shortage inside Qt's code,
// by std::terminate (the program's crash report): no other crash, no silent
// end, no wait.
TEST(CefUploadChildTest, UploadCefUnderAnyLimitSendsOrSaysThereIsNotEnoughMemory)
{
    constexpr int kSent = 30;
    QTemporaryDir const folder;
    QString const path = folder.filePath(QStringLiteral("library.cef"));
    QString const child = QStringLiteral(KS_CEF_UPLOAD_CHILD);
    ASSERT_EQ(QProcess::execute(child, {QStringLiteral("generate"), path, QStringLiteral("31")}), 0);
    std::vector<int> headrooms;
    for (int headroomMiB = 8; headroomMiB <= 120; headroomMiB += 4)
        headrooms.push_back(headroomMiB);
    QRegularExpression const ended(QStringLiteral("^uploaded (\\d+) errors (\\d+) peak"),
                                   QRegularExpression::MultilineOption);
    QRegularExpression const noMemory(
        QStringLiteral(
            "^(CEF, unable to process the file: not enough memory to read the file"
            "|CEF, unable to upload to cloud: not enough memory, \\d+ fixture\\(s\\) not sent"
            "|Transfer stopped, not enough memory: \\d+ fixture\\(s\\) not confirmed by the server)$"),
        QRegularExpression::MultilineOption);
    QRegularExpression const notConnected(QStringLiteral("^not connected: "),
                                          QRegularExpression::MultilineOption);
    QRegularExpression const insideQt(
        QStringLiteral("^terminate called after throwing an instance of 'std::bad_alloc'$"),
        QRegularExpression::MultilineOption);
    QSet<QString> outcomes;
    // Three at a time: each run reads the whole file.
    for (std::size_t first = 0; first < headrooms.size(); first += 3) {
        std::vector<UploadChildRun> runs;
        for (std::size_t i = first; i < headrooms.size() && i < first + 3; ++i) {
            UploadChildRun run{headrooms[i], std::make_unique<QProcess>()};
            // To a file: a pipe left unread while another run is waited for would stall it.
            run.process->setProcessChannelMode(QProcess::MergedChannels);
            run.process->setStandardOutputFile(
                folder.filePath(QStringLiteral("%1.out").arg(run.headroomMiB)));
            run.process->start(
                child,
                {QStringLiteral("upload"), path, QString::number(kSent), QString::number(run.headroomMiB)});
            runs.push_back(std::move(run));
        }
        for (UploadChildRun& run : runs) {
            SCOPED_TRACE(run.headroomMiB);
            ASSERT_TRUE(run.process->waitForFinished(240000)) << "no end within 4 minutes";
            QFile log(folder.filePath(QStringLiteral("%1.out").arg(run.headroomMiB)));
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            QString const output = QString::fromUtf8(log.readAll());
            if (run.process->exitStatus() == QProcess::CrashExit && insideQt.match(output).hasMatch()) {
                outcomes << QStringLiteral("ended inside Qt");
                continue;
            }
            ASSERT_EQ(run.process->exitStatus(), QProcess::NormalExit) << output.right(2000).toStdString();
            // The cache the connection opens is the window's, not the upload's.
            if (notConnected.match(output).hasMatch()) {
                outcomes << QStringLiteral("not connected");
                continue;
            }
            QRegularExpressionMatch const end = ended.match(output);
            ASSERT_TRUE(end.hasMatch()) << output.right(2000).toStdString();
            bool const sent = end.captured(1).toInt() == kSent && end.captured(2).toInt() == 0;
            bool const outOfMemory = noMemory.match(output).hasMatch();
            EXPECT_TRUE(sent != outOfMemory) << output.right(2000).toStdString();
            outcomes << (sent ? QStringLiteral("sent") : QStringLiteral("not enough memory"));
        }
    }
    std::printf("outcomes: %s\n",
                QStringList(outcomes.values()).join(QStringLiteral(", ")).toUtf8().constData());
    EXPECT_TRUE(outcomes.contains(QStringLiteral("not enough memory")));
    EXPECT_TRUE(outcomes.contains(QStringLiteral("sent")));
}
#endif

} // namespace
