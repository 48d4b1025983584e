// Reading whole CEF files into results and arrays, the hand-written sample
// files, and the binary and JSON fixture readers.

#include "CefFixtureTestUtil.h"

#include "KSEngineBase/Fixture/Utf8Text.h"
#include "KSFixtureLib/CefXmlFeed.h"
#include "KSFixtureLib/CefXmlValues.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextCodec>

#include <memory>
#include <sstream>

namespace {

using namespace cef_test;

lxe::FixtureClass& ClassOf(lxe::FixtureResult const& result)
{
    // Assumes the result holds a concrete FixtureClass; callers must first check GetClass is not
    // null, since it is dereferenced here.
    return *static_cast<lxe::FixtureClass*>(result.GetClass());
}

std::string CellsOfMode(lxe::FixtureClass const& fixtureClass, unsigned int mode)
{
    // Each cell is written as "name[hidden]: attributes" and cells are joined by " | "; the mode
    // index must exist because GetMode's result is dereferenced.
    std::string text;
    lxe::FixtureModeDefn const& modeDefn = *fixtureClass.mDefn.GetMode(mode);
    for (unsigned int i = 0; i < modeDefn.GetCellCount(); ++i) {
        lxe::FixtureCellDefn const& cell = *modeDefn.GetCell(i);
        text += (i ? " | " : "") + cell.GetName().utf8StdString() + (cell.IsHidden() ? "[hidden]" : "") + ": "
            + cell.GetAttributeSet()->GetDefinedAttrsStr();
    }
    return text;
}

QString BrokenChannelFixture()
{
    // The mode's only Channel has no Type, so reading this fixture fails a check.
    return Fixture(
        Aperture()
            + QStringLiteral(R"(<DmxMode Name="A" DmxChannels="1"><ChannelLayout>)"
                             R"(<Channel Name="No type"/></ChannelLayout></DmxMode>)"),
        QStringLiteral(R"(Identifier="{1A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}" Version="1" Brand="B" )"
                       R"(Name="Broken")"));
}

QString SecondIdentity()
{
    // Differs from the default identity in identifier, brand and name, so two dimmer fixtures in
    // one document stay distinct classes.
    return QStringLiteral(
        R"(Identifier="{2A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}" Version="1" Brand="C" Name="Third")");
}

TEST(ReaderTest, BadFixtureInTheMiddleLeavesTheOthers)
{
    std::vector<lxe::FixtureResult> const results =
        ReadResults(Document({DimmerFixture(), BrokenChannelFixture(), DimmerFixture(SecondIdentity())}));
    // One result per fixture in document order; the broken one in the middle fails alone and
    // carries no class.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].GetError(), "OK");
    EXPECT_TRUE(results[0].IsOk());
    ASSERT_NE(results[0].GetClass(), nullptr);
    EXPECT_EQ(results[1].GetError(), "Error: ASSERT failed");
    EXPECT_FALSE(results[1].IsOk());
    EXPECT_EQ(results[1].GetClass(), nullptr);
    EXPECT_EQ(results[2].GetError(), "OK");
    EXPECT_EQ(ClassOf(results[2]).mName.Str().utf8StdString(), "Third");
    // The report of a converted fixture ends with the class's text form.
    std::string const text = lxe::ToUtf8(ClassOf(results[0]).AsText());
    // The report ends with the class's text form, compared as UTF-8.
    EXPECT_EQ(results[0].GetReport().substr(results[0].GetReport().size() - text.size()), text);
}

TEST(ReaderTest, FilesThatDoNotReadAddNothing)
{
    std::vector<lxe::FixtureResult> results;
    // A missing file and malformed XML both return false; neither adds a result.
    EXPECT_FALSE(
        lxe::CEFFixtureReader::ProcessCefFixtureFile(QStringLiteral("/nonexistent/fixtures.xml"), results));
    CefFile const broken(QStringLiteral("<Library><Fixture></Library>"));
    EXPECT_FALSE(lxe::CEFFixtureReader::ProcessCefFixtureFile(broken.Path(), results));
    EXPECT_TRUE(results.empty());

    CefFile const empty(QStringLiteral("<Library><Other/></Library>"));
    // A well-formed library with no Fixture elements succeeds but adds nothing.
    EXPECT_TRUE(lxe::CEFFixtureReader::ProcessCefFixtureFile(empty.Path(), results));
    EXPECT_TRUE(results.empty());
}

QByteArray NestedElements(int levels)
{
    // 25000 levels, far past the nesting limit of 32 that the refusal cases expect.
    return QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels);
}

// A file as large as the cap allows, without writing its bytes.
QString SparseFile(QTemporaryDir const& dir, qint64 size)
{
    // The file gets only the "<Library>" prefix; resize then extends it to the size asked, so its
    // length exceeds the cap without writing those bytes.
    QString const path = dir.filePath(QStringLiteral("sparse.cef"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Library>");
    EXPECT_TRUE(file.resize(size));
    return path;
}

QByteArray NumberedAttributes(int count)
{
    QByteArray attributes;
    // The loop runs through count inclusive, so count + 1 attributes a0…aN are written.
    for (int i = 0; i <= count; ++i)
        attributes += " a" + QByteArray::number(i) + "=''";
    return attributes;
}

TEST(ReaderTest, RefusedFilesSayWhyAndAddNothing)
{
    // The dimmer fixture's start tag, up to and including its first '>', used to open fixtures
    // with chosen content.
    QByteArray const fixtureStart = DimmerFixture().toUtf8().left(DimmerFixture().indexOf(QLatin1Char('>')) + 1);
    int const bound = int(lxe::CefXmlLoader::kMaxFixtureCharacters);
    QByteArray hugeFixture = fixtureStart + "<Notes>";
    // The Notes text alone is bound characters, so with its tags the fixture is over the cap.
    hugeFixture += QByteArray(bound, 'n') + "</Notes></Fixture>";
    // Its content alone stays below the bound.
    QByteArray const longStartTag =
        "<Fixture Name=\"" + QByteArray(bound - 1000, 'n') + "\"><Notes>" + QByteArray(2000, 'n') + "</Notes></Fixture>";
    QByteArray const good = DimmerFixture().toUtf8();
    // Node count limit; repeating a one-node fragment this many times, inside the start tag's own
    // count, goes past it.
    int const nodes = lxe::CefXmlLoader::kMaxFixtureNodes;
    struct Case {
        char const* name;
        QByteArray xml;
        char const* reason;
    };
    // Each case names the substring its error must hold; line numbers count the newlines written
    // into each document.
    Case const cases[] = {
        {"nesting at the root", NestedElements(25000), "nested deeper than 32 levels at line 1"},
        {"nesting inside a fixture",
         "<Library>\n" + fixtureStart + NestedElements(6000) + "</Fixture></Library>",
         "nested deeper than 32 levels at line 2"},
        {"invalid UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Library>\n<F N=\"\xff\"/></Library>",
         "the text is not valid UTF-8 at line 3"},
        {"entity declarations", "<!DOCTYPE L [<!ENTITY e \"x\">]>\n<L>&e;</L>",
         "entity declarations are not accepted"},
        {"one huge fixture", "<Library>" + DimmerFixture().toUtf8() + hugeFixture + "</Library>",
         "a Fixture element is larger than 32 MiB"},
        {"the start tag counts toward the fixture", "<Library>" + good + longStartTag + "</Library>",
         "a Fixture element is larger than 32 MiB at line 1"},
        {"one huge start tag",
         "<Library>\n<Fixture Name=\"" + QByteArray(bound + 1, 'n') + "\"></Fixture></Library>",
         "a tag is longer than 32 MiB at line 2"},
        {"a long comment between fixtures",
         "<Library>" + good + "\n<!--" + QByteArray(bound, 'c') + "-->" + good + "</Library>",
         "a comment is longer than 32 MiB at line 2"},
        {"long text between fixtures", "<Library>" + good + "\n" + QByteArray(bound, 't') + good + "</Library>",
         "text is longer than 32 MiB at line 1"},
        {"a long attribute of the root", "<Library Note=\"" + QByteArray(bound, 'a') + "\">" + good + "</Library>",
         "a tag is longer than 32 MiB at line 1"},
        {"a fixture of tiny elements",
         "<Library>\n" + fixtureStart + QByteArray("<a/>").repeated(nodes)
             + "</Fixture></Library>",
         "a Fixture element holds more than 262144 nodes and attributes at line 2"},
        // Nodes that are not elements, and attributes, cost the DOM as much.
        {"a fixture of comments", "<Library>\n" + fixtureStart + QByteArray("<!---->").repeated(nodes) + "</Fixture></Library>",
         "a Fixture element holds more than 262144 nodes and attributes at line 2"},
        {"a fixture of processing instructions",
         "<Library>\n" + fixtureStart + QByteArray("<?a?>").repeated(nodes) + "</Fixture></Library>",
         "a Fixture element holds more than 262144 nodes and attributes at line 2"},
        {"a fixture of empty CDATA sections",
         "<Library>\n" + fixtureStart + QByteArray("<![CDATA[]]>").repeated(nodes) + "</Fixture></Library>",
         "a Fixture element holds more than 262144 nodes and attributes at line 2"},
        {"a fixture of references split by comments",
         "<Library>\n" + fixtureStart + QByteArray("&a;&b;<!---->").repeated(nodes / 3) + "</Fixture></Library>",
         "a Fixture element holds more than 262144 nodes and attributes at line 2"},
        {"a fixture of attributes", "<Library>\n" + fixtureStart + ManyAttributes(nodes / 26 + 1) + "</Fixture></Library>",
         "a Fixture element holds more than 262144 nodes and attributes at line 2"},
        {"references in one text of a fixture",
         "<Library>\n" + fixtureStart + QByteArray("&a;").repeated(nodes) + "</Fixture></Library>",
         "text holds more than 262144 references at line 2"},
        {"references between fixtures", "<Library>" + good + "\n" + QByteArray("&a;").repeated(nodes) + good + "</Library>",
         "text holds more than 262144 references at line 1"},
        {"references split by comments in another element",
         "<Library>" + good + "\n<Other>" + QByteArray("&a;<!---->").repeated(nodes / 2 + 1) + "</Other></Library>",
         "an element holds more than 262144 nodes and attributes at line 2"},
        {"attributes of the root", "<Library" + NumberedAttributes(nodes) + ">" + good + "</Library>",
         "a tag holds more than 256 attributes at line 1"},
        {"comments before the root", "<!---->\n" + QByteArray("<!---->").repeated(nodes) + "<Library/>",
         "the text up to the root element holds more than 262144 nodes and attributes at line 2"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CefFile const file(c.xml);
        std::vector<lxe::FixtureResult> results;
        QString error;
        // Every refusal returns false, gives its reason in error and adds no result.
        EXPECT_FALSE(lxe::CEFFixtureReader::ProcessCefFixtureFile(file.Path(), results, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_TRUE(results.empty());
        std::ostringstream report;
        // Preset to true so a refused file is seen to set it false.
        bool smokeHaze = true;
        EXPECT_FALSE(lxe::CEFFixtureReader::IsSmokeHaze(file.Path(), smokeHaze, report));
        EXPECT_FALSE(smokeHaze);
    }

    QTemporaryDir dir;
    // One byte over kMaxFileBytes is refused on size alone, with this exact message.
    QString const sparse = SparseFile(dir, lxe::CefXmlLoader::kMaxFileBytes + 1);
    std::vector<lxe::FixtureResult> results;
    QString error;
    EXPECT_FALSE(lxe::CEFFixtureReader::ProcessCefFixtureFile(sparse, results, &error));
    EXPECT_EQ(error, QStringLiteral("the file is larger than 1024 MiB"));
    EXPECT_FALSE(lxe::CEFFixtureReader::ProcessCefFixtureFile(QStringLiteral("/nonexistent/f.cef"), results, &error));
    // An unreadable path also fills the error.
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReaderTest, LongTokensBetweenFixturesAreDroppedAsRead)
{
    // Just under the per-fixture cap, so each token is allowed but large.
    int const length = int(lxe::CefXmlLoader::kMaxFixtureCharacters) - 1024;
    QByteArray document = "<Library>" + DimmerFixture().toUtf8() + "<!--" + QByteArray(length, 'c') + "-->";
    document += DimmerFixture(SecondIdentity()).toUtf8() + QByteArray(length, ' ') + "x</Library>";
    CefFile const file(document);
    // Cleared before measuring so the test's own copy of the text does not count in the peak.
    document.clear();
    long const before = PeakKilobytes();
    std::vector<lxe::FixtureResult> results;
    QString error;
    ASSERT_TRUE(lxe::CEFFixtureReader::ProcessCefFixtureFile(file.Path(), results, &error)) << error.toStdString();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].GetError(), "OK");
    // The text of one token, not the file's, and not kept twice.
    EXPECT_LT(PeakKilobytes() - before, 6 * length / 1024);
}

// A good UTF-16 or UTF-8 file whose character outside the Basic Multilingual
// Plane straddles the boundary of the chunks the file is read in.
TEST(ReaderTest, CharactersOutsideTheBmpAcrossChunkBoundaries)
{
    // The file is read in chunks of this many bytes; the smile is placed to start from 4 bytes
    // before this boundary to 1 after it.
    qint64 const boundary = lxe::CefXmlFeed::kChunkBytes;
    QString const smile = QStringLiteral(u"\U0001F600");
    struct Case {
        char const* name;
        char const* codec;
        QByteArray bom;
        int step;
    };
    Case const cases[] = {{"UTF-16LE", "UTF-16LE", "\xff\xfe", 2},
                          {"UTF-16BE", "UTF-16BE", "\xfe\xff", 2},
                          {"UTF-8", "UTF-8", {}, 1}};
    for (Case const& c : cases) {
        std::unique_ptr<QTextEncoder> const encoder(
            QTextCodec::codecForName(c.codec)->makeEncoder(QTextCodec::IgnoreHeader));
        auto const encode = [&](int padding) {
            QString const identity = QStringLiteral(R"(Identifier="%1" Version="1" Brand="Acme" Name="%2")")
                                         .arg(kGuid, QStringLiteral("Spot ") + smile);
            QString const text = QStringLiteral("<Library><!--%1-->%2</Library>")
                                     .arg(QString(padding, QLatin1Char('p')), DimmerFixture(identity));
            return c.bom + encoder->fromUnicode(text);
        };
        QByteArray const unpadded = encode(0);
        // Found in the unpadded file; each padding character is step bytes and comes before the
        // name, so it moves the smile by step.
        qint64 const smileAt = unpadded.indexOf(c.step == 1 ? smile.toUtf8() : encoder->fromUnicode(smile));
        // UTF-16 steps by 2 (offsets −4, −2, 0), UTF-8 by 1 (−4 to +1), so the 4-byte character
        // starts before, at, and after the boundary.
        for (qint64 offset = boundary - 4; offset <= boundary + 1; offset += c.step) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(offset - boundary));
            // Padding (offset − smileAt) / step puts the smile exactly at offset.
            CefFile const file(encode(int((offset - smileAt) / c.step)));
            std::vector<lxe::FixtureResult> results;
            QString error;
            ASSERT_TRUE(lxe::CEFFixtureReader::ProcessCefFixtureFile(file.Path(), results, &error))
                << error.toStdString();
            ASSERT_EQ(results.size(), 1u);
            ASSERT_EQ(results[0].GetError(), "OK");
            // The name must come back whole, the same character in UTF-8.
            EXPECT_EQ(ClassOf(results[0]).mName.Str().utf8StdString(), "Spot \xF0\x9F\x98\x80");
        }
    }
}

TEST(ReaderTest, ResultsAreAppended)
{
    CefFile const first(Document({DimmerFixture()}));
    // A fixture with an aperture but no modes converts with the error "ERROR" while the file still
    // reads.
    CefFile const second(Document({Fixture(Aperture())}));
    std::vector<lxe::FixtureResult> results;
    ASSERT_TRUE(lxe::CEFFixtureReader::ProcessCefFixtureFile(first.Path(), results));
    ASSERT_TRUE(lxe::CEFFixtureReader::ProcessCefFixtureFile(second.Path(), results));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].GetError(), "OK");
    // The second file's results follow the first's in the same vector.
    EXPECT_EQ(results[1].GetError(), "ERROR");
}

TEST(ReaderTest, ClassJsonCarriesTheFixtureXml)
{
    std::vector<lxe::FixtureResult> const results = ReadResults(Document({DimmerFixture()}));
    ASSERT_EQ(results.size(), 1u);
    std::string const json = ClassOf(results[0]).JsonText();
    // The JSON holds an "OriginalData" key, and the kept import text is the fixture's XML.
    EXPECT_NE(json.find("\"OriginalData\""), std::string::npos);
    // Qt writes attributes in no fixed order.
    std::string const& xml = ClassOf(results[0]).UploadState().mImportText;
    // The import text must start with the Fixture start tag; the rest is checked by pieces.
    EXPECT_EQ(xml.rfind("<Fixture ", 0), 0u);
    for (char const* part : {"Identifier=\"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\"",
                             "Version=\"3\"",
                             "<CellCount>1</CellCount>",
                             "<SetWhiteLightLevel "}) {
        SCOPED_TRACE(part);
        EXPECT_NE(xml.find(part), std::string::npos);
    }
}

TEST(ReaderTest, NamesKeepTheirCharacters)
{
    QString const identity = QStringLiteral(u"Identifier=\"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\" "
                                            u"Version=\"1\" Brand=\"Lumière\" Name=\"Ämber 😀\"");
    QString const fixture =
        Fixture(Aperture()
                    + Mode(QStringLiteral(u"Modus ß"),
                           {Channel(QStringLiteral(u"Kanal Ö"), Command("Unknown", 0, 1)),
                            Channel(QStringLiteral("I"), Command("SetLightIntensityLevel", 0, 255))}),
                identity);
    std::vector<lxe::FixtureResult> const results = ReadResults(Document({fixture}));
    ASSERT_EQ(results.size(), 1u);
    // Non-ASCII text in the brand, name, mode and channel names must survive, even next to a
    // channel of an unknown command.
    ASSERT_TRUE(results[0].IsOk()) << results[0].GetError();
    lxe::FixtureClass const& fixtureClass = ClassOf(results[0]);
    EXPECT_EQ(fixtureClass.mName.Str().utf8StdString(), "Ämber 😀");
    std::string const json = fixtureClass.JsonText();
    for (char const* text : {"Lumière", "Ämber 😀", "Modus ß", "Kanal Ö"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(json.find(text), std::string::npos);
    }
}

TEST(ReaderTest, ZeroUnitInANameDoesNotCutIt)
{
    QByteArray document = Document({DimmerFixture()}).toUtf8();
    // The length of 13 keeps the NUL byte in the replacement text.
    document.replace("Brand=\"Acme\"", QByteArray("Brand=\"Ac\0me\"", 13));
    CefFile const file(document);
    std::vector<lxe::FixtureResult> results;
    ASSERT_TRUE(lxe::CEFFixtureReader::ProcessCefFixtureFile(file.Path(), results));
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].IsOk()) << results[0].GetError();
    // The NUL becomes U+FFFD and the text after it is kept.
    EXPECT_EQ(ClassOf(results[0]).mManufacturer.Str().utf8StdString(), "Ac\xEF\xBF\xBDme");
}

TEST(ReaderTest, StreamFormWritesOneLinePerFixture)
{
    CefFile const good(Document({DimmerFixture(), DimmerFixture(SecondIdentity())}));
    std::ostringstream report;
    lxe::FixtureClassArray classes;
    EXPECT_TRUE(lxe::CEFFixtureReader::ProcessCefFixtureFile(good.Path(), report, classes));
    // The first line gives the path and the first fixture's result; each further fixture adds its
    // own line, each ended by CRLF.
    EXPECT_EQ(report.str(), good.Path().toStdString() + ", OK\r\nOK\r\n");
    EXPECT_EQ(classes.GetCount(), 2u);

    CefFile const mixed(Document({DimmerFixture(),
                                  BrokenChannelFixture(),
                                  Fixture(Aperture()),
                                  Fixture(QStringLiteral("<Class>Laser</Class>"))}));
    std::ostringstream mixedReport;
    lxe::CEFFixtureReader reader(mixedReport);
    std::unique_ptr<lxe::FixtureClassArray> const loaded = reader.LoadFixtures(mixed.Path());
    EXPECT_EQ(mixedReport.str(),
              mixed.Path().toStdString() + ", OK\r\nASSERT failed\r\nERROR\r\nUnsupported Fixture\r\n");
    // Only the one good fixture is loaded.
    EXPECT_EQ(loaded->GetCount(), 1u);
}

QString Sample(char const* name)
{
    // KS_CEF_SAMPLES is the samples directory the build supplies.
    return QDir(QStringLiteral(KS_CEF_SAMPLES)).filePath(QString::fromLatin1(name));
}

std::vector<lxe::FixtureResult> ReadSample(char const* name)
{
    // Each sample holds one fixture and must convert OK; results are returned even on failure so
    // callers can assert.
    std::vector<lxe::FixtureResult> results;
    EXPECT_TRUE(lxe::CEFFixtureReader::ProcessCefFixtureFile(Sample(name), results));
    EXPECT_EQ(results.size(), 1u);
    if (!results.empty()) {
        EXPECT_EQ(results[0].GetError(), "OK") << results[0].GetReport();
    }
    return results;
}

TEST(ReaderTest, SampleSpot)
{
    // Constructed before the read, so whatever it sets up is in place while spot.xml is converted.
    RedFilterMap const map;
    std::vector<lxe::FixtureResult> const results = ReadSample("spot.xml");
    ASSERT_TRUE(!results.empty() && results[0].IsOk());
    lxe::FixtureClass const& spot = ClassOf(results[0]);
    EXPECT_EQ(spot.mManufacturer.Str().utf8StdString(), "Acme");
    EXPECT_EQ(
        CellsOfMode(spot, 0),
        ": Intensity(3) Pan(0, 1) Tilt(2) Amber(11) Color Wheel(5) RGobo(6) Focus(8) Zoom(9) Shutter(4) "
        "Macro(13) Speed(12) Reset(10) Attribute 1(7) ");
    lxe::FixtureModeDefn const& mode = *spot.mDefn.GetMode(0);
    EXPECT_EQ(mode.GetNumChannels(), 14u);
    lxe::FixtureMacro const* macro = mode.FindMacro(CAF::String("KSON"));
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->GetStates()[0].GetLevel(), 0x17171717u);
    lxe::AttributeValuesList const& colours = mode.GetCell(0)->GetAttributeSet()->GetAt(4)->GetOwnValues();
    ASSERT_EQ(colours.GetCount(), 2u);
    EXPECT_EQ(colours.GetAt(1).GetDescription(), CAF::String("Red"));
    // The report starts with the handling mode and the integrity check.
    EXPECT_EQ(results[0].GetReport().rfind("Handling mode: Standard\r\n\r\nIntegrity check: \r\n", 0), 0u);
}

TEST(ReaderTest, SamplePixelBar)
{
    std::vector<lxe::FixtureResult> const results = ReadSample("pixelbar.xml");
    ASSERT_TRUE(!results.empty() && results[0].IsOk());
    lxe::FixtureClass const& bar = ClassOf(results[0]);
    ASSERT_EQ(bar.mDefn.GetModeCount(), 2u);
    EXPECT_EQ(CellsOfMode(bar, 0),
              ": Red(0) Green(1) Blue(2)  | : Red(3) Green(4) Blue(5)  | : Red(6) Green(7) Blue(8)  | "
              ": Red(9) Green(10) Blue(11)  | MASTER[hidden]: Intensity(12) Strobe(13) ");
    EXPECT_EQ(CellsOfMode(bar, 1), ": Red(0) Green(1) Blue(2)  | : Red(3) Green(4) Blue(5) ");
    lxe::AttributeValuesList const& strobe =
        bar.mDefn.GetMode(0)->GetCell(4)->GetAttributeSet()->GetAt(1)->GetOwnValues();
    ASSERT_EQ(strobe.GetCount(), 2u);
    EXPECT_EQ(strobe.GetAt(0).GetCefCommand(), lxe::kSetShutterOpen);
    EXPECT_FALSE(strobe.GetAt(1).IsInverted());
}

TEST(ReaderTest, SampleHazer)
{
    std::vector<lxe::FixtureResult> const results = ReadSample("hazer.xml");
    ASSERT_TRUE(!results.empty() && results[0].IsOk());
    lxe::FixtureClass const& hazer = ClassOf(results[0]);
    ASSERT_EQ(hazer.mDefn.GetModeCount(), 1u);
    EXPECT_EQ(CellsOfMode(hazer, 0), ": Smoke(0) Attribute 1(1) ");
}

TEST(ReaderTest, CategoryAndSmokeHazeOfFiles)
{
    std::ostringstream report;
    QString category;
    EXPECT_TRUE(lxe::CEFFixtureReader::GetCategory(Sample("hazer.xml"), category, report));
    EXPECT_EQ(category, QStringLiteral("Atmospheric Effects"));
    bool smokeHaze = false;
    EXPECT_TRUE(lxe::CEFFixtureReader::IsSmokeHaze(Sample("hazer.xml"), smokeHaze, report));
    // The same flag is set true by the hazer and then false by the pixel bar, so the call writes
    // both values.
    EXPECT_TRUE(smokeHaze);
    EXPECT_TRUE(lxe::CEFFixtureReader::IsSmokeHaze(Sample("pixelbar.xml"), smokeHaze, report));
    EXPECT_FALSE(smokeHaze);
}

TEST(ReaderTest, StatisticsCountShutterChannels)
{
    QString const open = Channel(QStringLiteral("Open"), Command(QStringLiteral("SetShutterOpen"), 0, 255));
    QString const twoOpen = Fixture(Aperture() + Mode(QStringLiteral("A"), {open, open}));
    CefFile const file(Document({twoOpen, DimmerFixture(), Fixture(QStringLiteral("<Class>Laser</Class>"))}));
    lxe::CefStatistics statistics;
    std::ostringstream report;
    EXPECT_TRUE(lxe::CEFFixtureReader::ReportCefStatistics(file.Path(), statistics, report));
    // The Laser class is not counted, so only 2 fixtures are counted.
    EXPECT_EQ(statistics.mFixtures, 2u);
    // The mode with two SetShutterOpen channels counts once as having several shutter-open
    // channels.
    EXPECT_EQ(statistics.mMultipleShutterOpen, 1u);
    EXPECT_EQ(statistics.mMultipleShutterStrobe, 0u);
    EXPECT_EQ(report.str(), file.Path().toStdString() + "\r\n");
}

TEST(ReaderTest, BinaryAndJsonReaders)
{
    std::vector<lxe::FixtureResult> const results = ReadResults(Document({DimmerFixture()}));
    ASSERT_EQ(results.size(), 1u);
    lxe::FixtureClass& converted = ClassOf(results[0]);
    QTemporaryDir const dir;
    QString const ksfix = dir.filePath(QStringLiteral("dimmer.ksfix"));
    QString const json = dir.filePath(QStringLiteral("dimmer.json"));
    // Both files are written from the converted class and then read back by their own readers.
    ASSERT_TRUE(converted.WriteKSFIX(lxe::CefText(ksfix)));
    ASSERT_TRUE(converted.WriteJSON(lxe::CefText(json)));

    std::ostringstream report;
    lxe::KSFIXFixtureReader binary(report);
    std::unique_ptr<lxe::FixtureClassArray> const fromBinary = binary.LoadFixtures(ksfix);
    ASSERT_EQ(fromBinary->GetCount(), 1u);
    // The binary read keeps the class id.
    EXPECT_STREQ(static_cast<lxe::FixtureClass*>((*fromBinary)[0])->mClassId.c_str(),
                 converted.mClassId.c_str());

    lxe::JsonFixtureReader text(report);
    std::unique_ptr<lxe::FixtureClassArray> const fromJson = text.LoadFixtures(json);
    ASSERT_EQ(fromJson->GetCount(), 1u);
    // The import text stays with the converted class; everything else reads back.
    lxe::FixtureClass& copy = *static_cast<lxe::FixtureClass*>((*fromJson)[0]);
    // The import text does not come back from JSON, so it is copied over before the whole JSON is
    // compared.
    copy.UploadState().mImportText = converted.UploadState().mImportText;
    EXPECT_EQ(copy.JsonText(), converted.JsonText());
    EXPECT_EQ(report.str(), "");

    EXPECT_EQ(binary.LoadFixtures(json)->GetCount(), 0u);
    EXPECT_EQ(text.LoadFixtures(ksfix)->GetCount(), 0u);
    // Each reader refuses the other's format with no classes and a "path, ERROR" line.
    EXPECT_EQ(report.str(), json.toStdString() + ", ERROR\r\n" + ksfix.toStdString() + ", ERROR\r\n");
}

} // namespace
