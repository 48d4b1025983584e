// The fixture-by-fixture reader against Qt's whole-document DOM: every Fixture
// element must come out as the same tree (compared through its saved text),
// so conversions and import texts stay what they were; and a file far above
// what a whole DOM could hold reads in little memory with progress.

#include "CefFixtureTestUtil.h"
#include "DomElementText.h"

#include "KSFixtureLib/CefFixtureStream.h"

#include <QBuffer>
#include <QDir>
#include <QDomDocument>

#include <random>

#include <sys/resource.h>

namespace {

using namespace cef_test;

QStringList FixturesOfWholeDom(QByteArray const& xml)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml));
    QStringList saved;
    for (QDomElement fixture = document.documentElement().firstChildElement(QStringLiteral("Fixture"));
         !fixture.isNull(); fixture = fixture.nextSiblingElement(QStringLiteral("Fixture")))
        saved << SavedElement(fixture);
    return saved;
}

QStringList FixturesOfStream(QByteArray xml)
{
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    EXPECT_TRUE(lxe::CefXmlLoader::Check(buffer, &error)) << error.toStdString();
    buffer.seek(0);
    lxe::CefFixtureStream stream(buffer);
    QStringList saved;
    for (QDomElement fixture = stream.Next(); !fixture.isNull(); fixture = stream.Next())
        saved << SavedElement(fixture);
    EXPECT_FALSE(stream.HasError());
    return saved;
}

void ExpectSameFixtures(QByteArray const& xml)
{
    QStringList const dom = FixturesOfWholeDom(xml);
    QStringList const streamed = FixturesOfStream(xml);
    ASSERT_EQ(streamed.size(), dom.size());
    for (int i = 0; i < dom.size(); ++i)
        EXPECT_EQ(streamed[i].toStdString(), dom[i].toStdString()) << "fixture " << i;
}

TEST(FixtureStreamTest, TreesMatchTheWholeDocumentDom)
{
    QString const longText = QString(70000, QLatin1Char('a')) + QStringLiteral("&amp;&#x42;")
        + QString(70000, QLatin1Char('b'));
    struct Case {
        char const* name;
        QByteArray xml;
    };
    Case const cases[] = {
        {"comments, CDATA and instructions",
         "<L><!--c--><Fixture A=\"1\"><!-- in --><Class><![CDATA[Yoke]]></Class>"
         "<?pi data?><Aperture><ThrowsLight>True</ThrowsLight><!--x--></Aperture></Fixture></L>"},
        {"white space kept and dropped",
         "<L>\n  <Fixture>\n\t<Class> Yoke </Class>\r\n  <Name>   </Name><E> a <b/> </E></Fixture>\n</L>"},
        {"references and split text",
         "<L><Fixture N=\"a&amp;b&#9;c&quot;\">x&lt;y&#32;<!--c-->z<![CDATA[ ]]> </Fixture></L>"},
        {"long text", "<L><Fixture><T>" + longText.toUtf8() + "</T></Fixture></L>"},
        {"namespaces stay plain",
         "<L xmlns:p=\"urn:x\"><Fixture xmlns=\"urn:y\" p:a=\"1\"><p:Class>Yoke</p:Class></Fixture>"
         "<p:Fixture/></L>"},
        {"only direct children",
         "<L><Other><Fixture A=\"inner\"/></Other><Fixture A=\"outer\"/>text<Fixture/></L>"},
        {"latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><L><Fixture N=\"\xe9\">\xfc</Fixture></L>"},
        {"document type", "<!DOCTYPE L [<!ELEMENT L ANY>]><L><Fixture/></L>"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameFixtures(c.xml);
    }
    for (char const* sample : {"spot.xml", "pixelbar.xml", "hazer.xml"}) {
        SCOPED_TRACE(sample);
        QFile file(QDir(QStringLiteral(KS_CEF_SAMPLES)).filePath(QLatin1String(sample)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ExpectSameFixtures(file.readAll());
    }
}

// Random documents made of the node kinds a CEF file can hold.
class DocumentGenerator {
public:
    explicit DocumentGenerator(unsigned seed) : mRandom(seed) {}

    QByteArray Document()
    {
        QByteArray xml = "<Library>";
        int const fixtures = Pick(4);
        for (int i = 0; i < fixtures; ++i)
            xml += Pick(4) == 0 ? Node(1) : Element("Fixture", 1);
        return xml + "</Library>";
    }

private:
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(mRandom); }

    QByteArray Text()
    {
        static char const* const pieces[] = {" ", "\n", "\t", "a", "Yoke", "&amp;", "&#32;", "&#xe9;", "\r\n", "  x  "};
        QByteArray text;
        for (int i = Pick(4); i >= 0; --i)
            text += pieces[Pick(10)];
        return text;
    }

    QByteArray Element(QByteArray const& name, int depth)
    {
        static char const* const attributes[] = {"Name", "Type", "Cell", "StartLevel", "Index"};
        QByteArray xml = "<" + name;
        for (int i = Pick(3); i > 0; --i)
            xml += QByteArray(" ") + attributes[Pick(5)] + QByteArray::number(i) + "=\"" + Text() + "\"";
        xml += ">";
        for (int i = Pick(5); i > 0; --i)
            xml += Node(depth + 1);
        return xml + "</" + name + ">";
    }

    QByteArray Node(int depth)
    {
        static char const* const names[] = {"Class", "Aperture", "Wheel", "DmxMode", "Channel", "Fixture"};
        switch (Pick(depth > 6 ? 5 : 6)) {
        case 0: return "<!--" + Text().replace('-', 'x') + "-->";
        case 1: return "<![CDATA[" + Text() + "]]>";
        case 2: return "<?pi " + Text().replace('?', 'x') + "?>";
        case 3:
        case 4: return Text();
        default: return Element(names[Pick(6)], depth);
        }
    }

    std::mt19937 mRandom;
};

TEST(FixtureStreamTest, GeneratedDocumentsMatchTheWholeDocumentDom)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        QByteArray const xml = DocumentGenerator(seed).Document();
        SCOPED_TRACE(xml.toStdString());
        ExpectSameFixtures(xml);
        if (HasFatalFailure())
            return;
    }
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Far above the size a whole DOM of the file could be built in; every
// fixture carries a long note the converter never reads.
QByteArray LargeFile(int fixtures)
{
    QByteArray const note = "<Notes>" + QByteArray(36 * 1024, 'n') + "</Notes>";
    QByteArray xml = Document({}).toUtf8();
    xml.chop(int(qstrlen("</Library>")));
    xml.reserve(fixtures * (note.size() + 1024) + 64);
    for (int i = 0; i < fixtures; ++i) {
        QString const identity =
            QStringLiteral(R"(Identifier="{%1-4E5F-6071-8293-A4B5C6D7E8F9}" Version="1" Brand="Acme" Name="F%1")")
                .arg(i, 8, 16, QLatin1Char('0'));
        QByteArray fixture = DimmerFixture(identity).toUtf8();
        fixture.insert(fixture.indexOf('>') + 1, note);
        xml += fixture;
    }
    return xml + "</Library>";
}

TEST(FixtureStreamTest, FileAboveTheOldCapReadsInLittleMemoryWithProgress)
{
    int const fixtures = 1000;
    CefFile const file(LargeFile(fixtures));
    ASSERT_GT(QFileInfo(file.Path()).size(), 32 * 1024 * 1024);
    qint64 lastDone = -1;
    qint64 lastTotal = 0;
    bool monotonic = true;
    lxe::CefProgress const progress = [&](qint64 done, qint64 total) {
        monotonic = monotonic && done >= lastDone && done <= total;
        lastDone = done;
        lastTotal = total;
    };
    long const before = PeakKilobytes();
    std::vector<lxe::FixtureResult> results;
    QString error;
    ASSERT_TRUE(lxe::CEFFixtureReader::ProcessCefFixtureFile(file.Path(), results, &error, progress))
        << error.toStdString();
    EXPECT_LT(PeakKilobytes() - before, 512 * 1024) << "a whole DOM of the file needs well over 1 GB";
    ASSERT_EQ(results.size(), std::size_t(fixtures));
    EXPECT_EQ(results.back().GetError(), "OK");
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(lastDone, lastTotal) << "the last report says the file is done";
    EXPECT_EQ(lastTotal, 2 * QFileInfo(file.Path()).size()) << "the check and the conversion both count";
}

} // namespace
