// The fixture-by-fixture reader against Qt's whole-document DOM: every Fixture
// element must come out as the same tree (compared through its saved text),
// so conversions and import texts stay what they were; and a file far above
// what a whole DOM could hold reads in little memory with progress.

#include "CefFixtureTestUtil.h"
#include "CefTestUtil.h"
#include "DomElementText.h"

#include "KSFixtureLib/CefFixtureStream.h"
#include "KSFixtureLib/CefXmlFeed.h"
#include "Support/AllocationCount.h"

#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QTextCodec>

#include <random>

namespace {

using namespace cef_test;

// The reference result: the whole document parsed at once by Qt's DOM, then every Fixture element
// directly under the root, in order, as saved text.
QStringList FixturesOfWholeDom(QByteArray const& xml)
{
    QDomDocument document;
    // Every document handed here must be one the DOM takes.
    EXPECT_TRUE(document.setContent(xml));
    QStringList saved;
    for (QDomElement fixture = document.documentElement().firstChildElement(QStringLiteral("Fixture"));
         !fixture.isNull();
         fixture = fixture.nextSiblingElement(QStringLiteral("Fixture")))
        saved << SavedElement(fixture);
    return saved;
}

// Taken by value because QBuffer needs a writable byte array.
QStringList FixturesOfStream(QByteArray xml)
{
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    // The stream reader is only run on a document the check has taken. The check's error text
    // shows on failure.
    EXPECT_TRUE(lxe::CefXmlLoader::Check(buffer, &error)) << error.toStdString();
    // The check has read through the buffer, so it is rewound before the stream reader starts.
    buffer.seek(0);
    lxe::CefFixtureStream stream(buffer);
    QStringList saved;
    // Next gives one Fixture element at a time, and a null element at the end.
    for (QDomElement fixture = stream.Next(); !fixture.isNull(); fixture = stream.Next())
        saved << SavedElement(fixture);
    // The loop's end must not have come from a read error.
    EXPECT_FALSE(stream.HasError());
    return saved;
}

// The stream must give as many fixtures as the DOM, each with the same saved text.
void ExpectSameFixtures(QByteArray const& xml)
{
    QStringList const dom = FixturesOfWholeDom(xml);
    QStringList const streamed = FixturesOfStream(xml);
    // ASSERT stops on a count mismatch before the two lists are indexed in step.
    ASSERT_EQ(streamed.size(), dom.size());
    for (int i = 0; i < dom.size(); ++i)
        EXPECT_EQ(streamed[i].toStdString(), dom[i].toStdString()) << "fixture " << i;
}

// Characters of two, three and four UTF-8 bytes, one of them outside the BMP, plus an entity, all
// in one fixture.
QString NonAscii()
{
    return QStringLiteral(u"<L><Fixture N=\"\u00e9\u4e2d\">\u00fc &amp; \U0001F600</Fixture></L>");
}

// Without a byte order mark.
QByteArray Encoded(QString const& text, char const* codec)
{
    // IgnoreHeader keeps the codec from writing a byte order mark, so the encoding must be told
    // from the bytes alone.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &state);
}

// Text around a body as long as a markup the stream reader is given in short.
QByteArray AroundLongBody(QByteArray const& before, QByteArray const& after)
{
    // before opens the markup and after closes it, so whatever after holds is judged past the long
    // body.
    return before + QByteArray(int(lxe::CefXmlScanner::kLongMarkupCharacters), 'm') + after;
}

// Long comments, instructions and CDATA sections in every place they may
// stand, their bodies holding the given characters.
QByteArray EveryLongMarkup(QByteArray const& characters)
{
    // The given characters lead the body, so they are judged as part of the long markup. The body
    // ends with a line break.
    QByteArray const body =
        characters + QByteArray(int(lxe::CefXmlScanner::kLongMarkupCharacters), 'm') + "\n";
    QByteArray const comment = "<!--" + body + "-->";
    QByteArray const instruction = "<?note " + body + "?>";
    QByteArray const cdata = "<![CDATA[" + body + "]]>";
    // Puts each kind before the document type, inside its internal subset, after it, in the root,
    // in a fixture, in an element's text and after the root.
    return comment + "<!DOCTYPE L [" + comment + instruction + "]>" + instruction + "<L>" + comment
        + "<Fixture>" + comment + "<Class>" + instruction + "</Class><Notes>" + cdata + "</Notes></Fixture>"
        + instruction + cdata + "x<Fixture/>]]></L>" + comment + instruction;
}

// A prolog the DOM reader judges, as its root has an attribute twice, with a
// character outside the BMP and a CR LF across its slices of 64 Ki characters.
QByteArray PrologAcrossDomSlices()
{
    // Worked: the opening is 17 characters, so 65518 'c's place the non-BMP character at index
    // 65535, its surrogate pair across the 65536 boundary.
    QString xml = QStringLiteral("<!DOCTYPE L [<!--");
    xml += QString(65535 - xml.size(), QLatin1Char('c')) + QString::fromUcs4(U"\U0001F600") + "--><!--";
    // Padding to 131071 puts CR at 131071 and LF at 131072, across the next boundary.
    xml += QString(131071 - xml.size(), QLatin1Char('c'))
        + "\r\n--><!--\r\n-->]>\r\n<L A=\"1\" A=\"1\"><Fixture N=\"x\"><T>\r\n</T></Fixture></L>";
    return xml.toUtf8();
}

TEST(FixtureStreamTest, TreesMatchTheWholeDocumentDom)
{
    // A text node of 140000 plain characters with two references in its middle.
    QString const longText =
        QString(70000, QLatin1Char('a')) + QStringLiteral("&amp;&#x42;") + QString(70000, QLatin1Char('b'));
    struct Case {
        char const* name;
        QByteArray xml;
    };
    // Covers markup kinds, white space, references, encodings with and without declarations or
    // byte order marks, node and attribute bounds, long markup, and input only the DOM takes. For
    // the kilobyte cases, the declaration's opening is 41 bytes. With 980 spaces and '?>' it ends
    // at byte 1023, inside the first kilobyte; with 982 it ends at 1025, just past it.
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
        {"latin-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><L><Fixture N=\"\xe9\">\xfc</Fixture></L>"},
        {"document type", "<!DOCTYPE L [<!ELEMENT L ANY>]><L><Fixture/></L>"},
        {"what only the DOM reader takes",
         "<L><Fixture N=\"a&nbsp;b&#1;\" A=\"1\"B=\"2\" C=\"3\" C=\"4\" xmlns:p=\"u\" xmlns:p=\"v\">"
         "<T>&nbsp;&#0;x&#xD800;</T><a:b:c/><:d e:f:g=\"1\"/></Fixture></L>"},
        {"lenient root and pieces between fixtures",
         "<L xmlns:p=\"u\" xmlns:p=\"v\" "
         "X=\"1\"Y=\"2\"><Fixture/>&#160;<Fixture/>\xe3\x80\x80<Fixture/>&nbsp;"
         "<Fixture/> &#160;x<Fixture/><Other A=\"1\" A=\"1\">&#1;</Other>&#x3000;<Fixture/>"
         "<!-- &nbsp; --><Fixture/><a:b:c/>\xc2\xa0<![CDATA[ ]]><Fixture/>]]><Fixture/></L>"},
        // Bytes that read in either encoding: the DOM reader's choice shows.
        {"encoding declared within the first kilobyte",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"" + QByteArray(980, ' ')
             + "?>"
               "<L><Fixture N=\"\xc3\xa9\"/></L>"},
        {"encoding declared after the first kilobyte",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"" + QByteArray(982, ' ')
             + "?>"
               "<L><Fixture N=\"\xc3\xa9\"/></L>"},
        {"encoding declared after the first 4096 bytes",
         "<?xml version=\"1.0\"" + QByteArray(5000, ' ')
             + "encoding=\"ISO-8859-1\"?>"
               "<L><Fixture N=\"\xc3\xa9\"/></L>"},
        // Declarations the stream reader refuses still name the encoding.
        {"version 1.1 with Latin-1",
         "<?xml version=\"1.1\" encoding=\"ISO-8859-1\"?><L><Fixture N=\"\xe9\">\xfc</Fixture></L>"},
        {"version 1.1 with Latin-1 that reads as UTF-8",
         "<?xml version=\"1.1\" encoding=\"ISO-8859-1\"?><L><Fixture N=\"\xc3\xa9\"/></L>"},
        {"windows-1252 declared with version 1.1",
         "<?xml version='1.1' encoding='windows-1252'?><L><Fixture N=\"\x80\x93\"/></L>"},
        {"a version with a space",
         "<?xml version=\" 1.0\" encoding=\"ISO-8859-1\"?><L><Fixture N=\"\xc3\xa9\"/></L>"},
        {"an encoding Qt does not know reads as UTF-8",
         "<?xml version=\"1.0\" encoding=\"x-none\"?><L><Fixture N=\"\xc3\xa9\"/></L>"},
        {"UTF-16LE without a byte order mark", Encoded(NonAscii(), "UTF-16LE")},
        {"UTF-16BE without a byte order mark", Encoded(NonAscii(), "UTF-16BE")},
        {"UTF-16LE without a byte order mark declaring UTF-16",
         Encoded("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + NonAscii(), "UTF-16LE")},
        {"UTF-16LE with its declaration after the first kilobyte",
         Encoded("<?xml version=\"1.0\"" + QString(600, QLatin1Char(' ')) + "encoding=\"UTF-16\"?>"
                     + NonAscii(),
                 "UTF-16LE")},
        {"many nodes of every kind below the bound",
         "<L><Fixture A=\"1\">"
             + QByteArray("<!--c--><?p d?><![CDATA[x]]>&amp;y&#65;<e a='1' b='2'/>").repeated(4000)
             + "</Fixture>" + QByteArray("<!--c-->&#160;<?p?>").repeated(4000) + "<Fixture/></L>"},
        // The stream reader is given a long piece in slices of 1 Mi characters.
        {"a character outside the BMP across a slice of a long fixture",
         "<L><Fixture><T>" + QByteArray(1024 * 1024 - 13, 'a') + "\xf0\x9f\x98\x80" + QByteArray(10, 'b')
             + "</T></Fixture></L>"},
        {"an instruction in the internal subset",
         "<!DOCTYPE L [<?pi ]> '\" ?><!ELEMENT L ANY>]><L><Fixture/></L>"},
        {"a tag at the attribute bound",
         "<L><Fixture" + TagAttributes(lxe::CefXmlLoader::kMaxTagAttributes) + "/></L>"},
        // Each definition counts once, by its default; quotes elsewhere declare
        // nothing. Those without a default value have a bound of their own.
        {"a document type at the bounds of declared attributes",
         "<!DOCTYPE L [<!ATTLIST Fixture" + DeclaredAttributes("CDATA #FIXED 'x'", 1024) + "><!ATTLIST L"
             + DeclaredAttributes("(a|b) #IMPLIED", 1024) + ">"
             + QByteArray("<!NOTATION n SYSTEM 'x'><!-- '#' --><?p '#'?>").repeated(2048)
             + "<!ELEMENT L (#PCDATA)>]><L><Fixture/></L>"},
        // The DOM reader takes them there, the stream reader does not.
        {"control characters in the document type's literals, comments and instructions",
         "<!DOCTYPE L SYSTEM 'a\x1e' [<!-- \x01 --><?p \x1e?><!ATTLIST L a CDATA '\x1f'>]><L><Fixture/></L>"},
        {"long markup of every kind everywhere", EveryLongMarkup("")},
        {"long markup holding control characters", EveryLongMarkup("\x01\x1f")},
        {"a long declaration",
         "<?xml version=\"1.0\"" + QByteArray(int(lxe::CefXmlScanner::kLongMarkupCharacters), ' ')
             + "?><L><Fixture/></L>"},
        {"names beyond ASCII the DOM takes in the document type",
         "<!DOCTYPE L\xc3\xa9 [<!ELEMENT \xe4\xb8\xad ANY><!ATTLIST L a\xc3\xa9 CDATA #IMPLIED>]>"
         "<L><Fixture/></L>"},
        {"a long prolog the DOM reader judges in slices", PrologAcrossDomSlices()},
    };
    // ExpectSameFixtures also expects the check to take each document.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameFixtures(c.xml);
    }
    // Sample files from the folder KS_CEF_SAMPLES names go through the same comparison.
    for (char const* sample : {"spot.xml", "pixelbar.xml", "hazer.xml"}) {
        SCOPED_TRACE(sample);
        QFile file(QDir(QStringLiteral(KS_CEF_SAMPLES)).filePath(QLatin1String(sample)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ExpectSameFixtures(file.readAll());
    }
}

TEST(FixtureStreamTest, WhatTheWholeDocumentDomRefusedIsRefused)
{
    struct Case {
        char const* name;
        QByteArray xml;
    };
    // Each document here is refused by the DOM, and the check must refuse it too, with an error
    // text. Then the stream reader only ever sees documents the whole-document reader would read.
    Case const cases[] = {
        {"two dashes in a comment between fixtures", "<L><Fixture/><!-- a -- b --><Fixture/></L>"},
        {"comment ending in a dash", "<L><Fixture/><!-- a ---></L>"},
        {"end of CDATA in a fixture's text", "<L><Fixture>]]></Fixture></L>"},
        {"end of CDATA first in the root", "<L>]]><Fixture/></L>"},
        {"end of CDATA after other text", "<L><Fixture/>a]]></L>"},
        {"end of CDATA after CDATA", "<L><![CDATA[x]]>]]></L>"},
        {"'<' in an attribute", "<L><Fixture A='<'/></L>"},
        {"reference without ';'", "<L><Fixture>&amp</Fixture></L>"},
        {"reference without ';' between fixtures", "<L><Fixture/>&amp <Fixture/></L>"},
        {"text after the root", "<L><Fixture/></L><!-- after -->x"},
        {"element after the root", "<L><Fixture/></L><M/>"},
        {"reference after the root", "<L/>&nbsp;"},
        {"name starting with a digit", "<L><1F/></L>"},
        {"declaration inside the root", "<L><Fixture/><?xml version=\"1.0\"?></L>"},
        {"unclosed fixture", "<L><Fixture></L>"},
        {"unclosed root", "<L><Fixture/>"},
        {"wrong end of the root", "<L><Fixture/></M>"},
        {"wrong end inside another child", "<L><Other></Wrong><Fixture/></L>"},
        {"text before the root", "x<L/>"},
        {"nothing", ""},
        {"unclosed comment", "<L><Fixture/><!-- </L>"},
        {"unclosed start tag", "<L><Fixture A=\"1\" </L>"},
        {"an attribute on the root's end tag", "<L><Fixture/></L A=\"1\">"},
        {"junk in the root's end tag", "<L><Fixture/></L junk>"},
        // The DOM reader takes fewer characters in names than the stream reader.
        {"an attribute name the DOM refuses on another element", "<L><Other a\xc3\x97=\"1\"/><Fixture/></L>"},
        {"an attribute name the DOM refuses on the root",
         "<L \xc2\xb7"
         "a=\"1\"><Fixture/></L>"},
        {"an element name the DOM refuses", "<L><O\xe2\x80\xbf/><Fixture/></L>"},
        {"UTF-32LE without a byte order mark", Encoded(NonAscii(), "UTF-32LE")},
        {"UTF-16BE without a byte order mark declaring UTF-16",
         Encoded("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + NonAscii(), "UTF-16BE")},
        {"a wrong end tag in a later slice of a long fixture",
         "<L><Fixture><T>" + QByteArray(1024 * 1024 + 100, 'a') + "</X></Fixture></L>"},
        {"a name the DOM refuses in a later slice of a long fixture",
         "<L><Other><T>" + QByteArray(1024 * 1024 + 100, 'a') + "</T><a\xc3\x97/></Other><Fixture/></L>"},
        {"an instruction hiding the end of the internal subset", "<!DOCTYPE L [<?pi ]> ?>x<L/>"},
        {"an encoding given twice",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"UTF-8\"?><L><Fixture/></L>"},
        {"a standalone given twice",
         "<?xml version=\"1.0\" standalone=\"no\" standalone=\"no\"?><L><Fixture/></L>"},
        {"a declaration after the declaration",
         "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><L><Fixture/></L>"},
        // The stream reader takes control characters in the document type's names.
        {"a control character in the document type's name", "<!DOCTYPE L\x1e><L><Fixture/></L>"},
        {"a control character after the document type's name", "<!DOCTYPE L \x1e[]><L><Fixture/></L>"},
        {"a control character in an element declaration",
         "<!DOCTYPE L [<!ELEMENT L\x01 ANY>]><L><Fixture/></L>"},
        {"a control character in a notation's name",
         "<!DOCTYPE L [<!NOTATION n\x1f SYSTEM 'x'>]><L><Fixture/></L>"},
        // The DOM reader takes U+FFFE and U+FFFF for the end of its input.
        {"U+FFFE in a comment between fixtures", "<L><Fixture/><!-- \xef\xbf\xbe --><Fixture/></L>"},
        {"U+FFFF in text between fixtures", "<L><Fixture/>a\xef\xbf\xbf<Fixture/></L>"},
        {"U+FFFE in a CDATA section between fixtures", "<L><Fixture/><![CDATA[\xef\xbf\xbe]]><Fixture/></L>"},
        {"U+FFFF in a long comment in a fixture",
         AroundLongBody("<L><Fixture><!--", "\xef\xbf\xbf--></Fixture></L>")},
        {"U+FFFE in a long instruction after the root", AroundLongBody("<L/><?p ", "\xef\xbf\xbe?>")},
        {"U+FFFE in a long CDATA section",
         AroundLongBody("<L><Fixture><![CDATA[", "\xef\xbf\xbe]]></Fixture></L>")},
        {"two dashes in a long comment between fixtures",
         AroundLongBody("<L><Fixture/><!--", "--x--><Fixture/></L>")},
        {"a long comment ending in a dash", AroundLongBody("<!--", "---><L><Fixture/></L>")},
        {"a long comment in the document type ending in a dash",
         AroundLongBody("<!DOCTYPE L [<!--", "--->]><L/>")},
        {"a long instruction named xml", AroundLongBody("<L><Fixture/><?xml ", "?></L>")},
        // The stream reader takes these in names, the DOM reader does not.
        {"DEL in the document type's name", "<!DOCTYPE L\x7f><L><Fixture/></L>"},
        {"U+0085 in the document type's name", "<!DOCTYPE L\xc2\x85><L><Fixture/></L>"},
        {"U+00A0 in the document type's name", "<!DOCTYPE L\xc2\xa0><L><Fixture/></L>"},
        {"a name character the DOM refuses in an attribute-list declaration",
         "<!DOCTYPE L [<!ATTLIST L a\xc2\xb7 CDATA #IMPLIED>]><L><Fixture/></L>"},
        {"DEL in an attribute name on the root", "<L a\x7f=\"1\"><Fixture/></L>"},
        {"DEL in an attribute name in a fixture", "<L><Fixture a\x7f=\"1\"/></L>"},
        {"a fault in a later slice of a prolog the DOM reader judges",
         "<!DOCTYPE L [" + QByteArray("<!ELEMENT L ANY>").repeated(20000)
             + "]><L A=\"1\" A=\"1\" 1b=\"2\"><Fixture/></L>"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The DOM's refusal is expected first, so a case that no longer holds a fault shows up as
        // such.
        EXPECT_FALSE(QDomDocument().setContent(c.xml));
        // CheckBytes runs the check over the bytes and gives whether it took them, with its error
        // text.
        CheckOutcome const outcome = CheckBytes(c.xml);
        EXPECT_FALSE(outcome.taken);
        EXPECT_FALSE(outcome.error.isEmpty());
    }
}

// A document type may hold as many comments, processing instructions and
// notations as a fixture holds nodes, whatever else the prolog holds one of
// (the declaration, the document type's own node, the root's tag); the whole
// document's DOM reads it. One more is refused with that bound, and so are
// more of them before the root in all.
TEST(FixtureStreamTest, ADocumentTypeHoldsAsManyCommentsInstructionsAndNotationsAsAFixtureHoldsNodes)
{
    // The bound on nodes in one fixture is reused for the document type's comments, instructions
    // and notations.
    int const bound = lxe::CefXmlLoader::kMaxFixtureNodes;
    auto const documentType = [](QByteArray const& markup, int times) {
        return "<!DOCTYPE r [" + markup.repeated(times) + "]>";
    };
    struct Case {
        char const* name;
        QByteArray xml;
        char const* refusal;
    };
    // refusal is null where the document must be taken, and otherwise a piece of the expected
    // error text. bound / 2 repeats of an instruction plus a notation reach exactly bound markups.
    // The comment before the document type counts towards the prolog's own total.
    Case const cases[] = {
        {"comments at the bound", documentType("<!---->", bound) + "<r/>", nullptr},
        {"at the bound with a declaration and the root's attributes",
         "<?xml version=\"1.0\"?>" + documentType("<!---->", bound) + "<r a='1' b='2'/>",
         nullptr},
        {"instructions and notations at the bound",
         documentType("<?p?><!NOTATION n SYSTEM 'x'>", bound / 2) + "<r/>",
         nullptr},
        {"one more",
         documentType("<!---->", bound + 1) + "<r/>",
         "the document type holds more than 262144 comments, processing instructions and notations"},
        {"one more before it",
         "<!---->" + documentType("<!---->", bound) + "<r/>",
         "the text up to the root element holds more than 262144 nodes and attributes"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CheckOutcome const outcome = CheckBytes(c.xml);
        // Taken exactly when no refusal is expected. The error text shows when this does not hold.
        EXPECT_EQ(outcome.taken, c.refusal == nullptr) << outcome.error.toStdString();
        if (c.refusal != nullptr)
            EXPECT_TRUE(outcome.error.contains(QLatin1String(c.refusal))) << outcome.error.toStdString();
    }
    // The DOM reads the comments-at-the-bound document too, so the bound refuses nothing the DOM
    // takes.
    EXPECT_TRUE(QDomDocument().setContent(cases[0].xml));
}

// Every XML declaration of up to three pseudo-attributes, in any order and
// repeated, read as the whole-document DOM reads it.
TEST(FixtureStreamTest, DeclarationsAreTakenAsTheWholeDocumentDomTakesThem)
{
    // Two quoting styles, each known pseudo-attribute, and one name the declaration does not know.
    QByteArray const pseudo[] = {"version=\"1.0\"",
                                 "version='1.1'",
                                 "encoding=\"UTF-8\"",
                                 "encoding='ISO-8859-1'",
                                 "standalone=\"yes\"",
                                 "standalone='no'",
                                 "other=\"x\""};
    // Worked count: 2 empty declarations, then 7 with one pseudo-attribute, 49 with two and 343
    // with three, 401 in all.
    std::vector<QByteArray> declarations = {"<?xml?>", "<?xml ?>"};
    for (QByteArray const& first : pseudo) {
        declarations.push_back("<?xml " + first + "?>");
        for (QByteArray const& second : pseudo) {
            declarations.push_back("<?xml " + first + " " + second + "?>");
            for (QByteArray const& third : pseudo)
                declarations.push_back("<?xml " + first + "  " + second + "\n" + third + " ?>");
        }
    }
    int taken = 0;
    for (QByteArray const& declaration : declarations) {
        QByteArray const xml = declaration + "\n<L><Fixture N=\"a\"/></L>";
        SCOPED_TRACE(xml.toStdString());
        // The DOM's verdict sets what the check must do, and taken declarations must also give the
        // same fixtures.
        bool const dom = QDomDocument().setContent(xml);
        EXPECT_EQ(CheckBytes(xml).taken, dom);
        if (dom) {
            ExpectSameFixtures(xml);
            ++taken;
        }
    }
    // More than 10 and fewer than 200 of the 401 must be taken, so the set holds both taken and
    // refused forms.
    EXPECT_GT(taken, 10);
    EXPECT_LT(taken, int(declarations.size()) / 2);
}

// Random documents made of the node kinds a CEF file can hold.
class DocumentGenerator {
public:
    // With faults, now and then a piece the DOM reader may refuse.
    DocumentGenerator(unsigned seed, bool faults) : mRandom(seed), mFaults(faults) {}

    QByteArray Document()
    {
        // A plain root two times in three, otherwise one with a namespace prefix declared twice.
        QByteArray xml = Pick(3) ? "<Library>" : "<Library xmlns:p=\"u\" xmlns:p=\"v\">";
        // 0 to 3 top-level pieces follow.
        int const fixtures = Pick(4);
        for (int i = 0; i < fixtures; ++i)
            xml += Pick(4) == 0 ? Node(1) : Element("Fixture", 1);
        return xml + "</Library>";
    }

private:
    // A uniform pick from 0 to count - 1 from the seeded engine, so each seed gives the same
    // document on every run.
    int Pick(std::size_t count) { return std::uniform_int_distribution<int>(0, int(count) - 1)(mRandom); }

    QByteArray Text()
    {
        // With what only the DOM reader takes, and what it counts as white space.
        static char const* const pieces[] = {" ",
                                             "\n",
                                             "\t",
                                             "a",
                                             "Yoke",
                                             "&amp;",
                                             "&#32;",
                                             "&#xe9;",
                                             "\r\n",
                                             "  x  ",
                                             "&nbsp;",
                                             "&#160;",
                                             "\xe3\x80\x80",
                                             "&#1;",
                                             "&#0;",
                                             "\xc2\xa0"};
        // Pieces the DOM refuses: an end of CDATA in text, a reference without ';', and a hex
        // reference with no digits. One is picked one time in 40, and only when faults are on.
        static char const* const faults[] = {"]]>", "&amp", "&#xZ;"};
        QByteArray text;
        // Pick(4) gives 0 to 3, so a text has 1 to 4 pieces.
        for (int i = Pick(4); i >= 0; --i)
            text +=
                mFaults && Pick(40) == 0 ? faults[Pick(std::size(faults))] : pieces[Pick(std::size(pieces))];
        return text;
    }

    QByteArray Element(QByteArray const& name, int depth)
    {
        static char const* const attributes[] = {
            "Name", "Type", "Cell", "StartLevel", "Index", "xmlns:p", "a:b:c"};
        QByteArray xml = "<" + name;
        // 0 to 2 attributes. The suffix is the loop count or 0, so two picks of one name both
        // given 0 make a duplicate.
        for (int i = Pick(3); i > 0; --i) {
            // Now and then the same attribute twice, or no space before it.
            QByteArray const attribute =
                attributes[Pick(std::size(attributes))] + QByteArray::number(Pick(2) ? i : 0);
            // After a quoted value, one time in three no space comes before the next attribute.
            xml += (xml.endsWith('"') && Pick(3) == 0 ? "" : " ") + attribute + "=\"" + Text() + "\"";
        }
        xml += ">";
        // 0 to 4 child nodes, each one level deeper.
        for (int i = Pick(5); i > 0; --i)
            xml += Node(depth + 1);
        return xml + "</" + name + ">";
    }

    QByteArray Node(int depth)
    {
        static char const* const names[] = {
            "Class", "Aperture", "Wheel", "DmxMode", "Channel", "Fixture", "a:b:c"};
        // Up to depth 6 any of six kinds may come. Deeper, Pick(5) leaves out the element case, so
        // nesting and recursion end by depth 7.
        switch (Pick(depth > 6 ? 5 : 6)) {
        // Dashes become x, so the comment holds no '--' and does not end early.
        case 0: return "<!--" + Text().replace('-', 'x') + "-->";
        case 1: return "<![CDATA[" + Text() + "]]>";
        // Question marks become x, so the instruction cannot close early with '?>'.
        case 2: return "<?pi " + Text().replace('?', 'x') + "?>";
        case 3:
        case 4: return Text();
        default: return Element(names[Pick(std::size(names))], depth);
        }
    }

    // Seeded by the constructor, so equal seeds give equal sequences.
    std::mt19937 mRandom;
    bool mFaults;
};

TEST(FixtureStreamTest, GeneratedDocumentsMatchTheWholeDocumentDom)
{
    // 300 fault-free documents, each of which both readers must read alike.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        QByteArray const xml = DocumentGenerator(seed, false).Document();
        SCOPED_TRACE(xml.toStdString());
        ExpectSameFixtures(xml);
        // Stops at the first fatal failure, so one bad document does not bury the output under
        // hundreds more traces.
        if (HasFatalFailure())
            return;
    }
    int refused = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        QByteArray xml = DocumentGenerator(seed, true).Document();
        SCOPED_TRACE(xml.toStdString());
        // The DOM decides: taken documents must match, and refused ones must also be refused by
        // the check.
        if (QDomDocument().setContent(xml)) {
            ExpectSameFixtures(xml);
        } else {
            EXPECT_FALSE(CheckBytes(xml).taken);
            ++refused;
        }
        if (HasFatalFailure())
            return;
    }
    // More than 30 of the 300 faulty documents must be refused, so the generated faults really
    // reach the check.
    EXPECT_GT(refused, 30) << "the faults reach the check";
}

// Far above the size a whole DOM of the file could be built in; every
// fixture carries a long note the converter never reads.
QByteArray LargeFile(int fixtures)
{
    // 36 KiB per fixture, so 1000 fixtures come to over 36 MiB.
    QByteArray const note = "<Notes>" + QByteArray(36 * 1024, 'n') + "</Notes>";
    QByteArray xml = Document({}).toUtf8();
    // The empty library's end tag is cut off so fixtures can be appended, and it is put back at
    // the end.
    xml.chop(int(qstrlen("</Library>")));
    // Room for every note plus up to 1 KiB of fixture each, so appending need not reallocate.
    xml.reserve(fixtures * (note.size() + 1024) + 64);
    for (int i = 0; i < fixtures; ++i) {
        // i is written as 8 hex digits, so i = 255 gives 000000ff: a distinct GUID and name for
        // each fixture.
        QString const identity =
            QStringLiteral(
                R"(Identifier="{%1-4E5F-6071-8293-A4B5C6D7E8F9}" Version="1" Brand="Acme" Name="F%1")")
                .arg(i, 8, 16, QLatin1Char('0'));
        QByteArray fixture = DimmerFixture(identity).toUtf8();
        // The note goes straight after the first '>' of the fixture's text.
        fixture.insert(fixture.indexOf('>') + 1, note);
        xml += fixture;
    }
    return xml + "</Library>";
}

TEST(FixtureStreamTest, FileAboveTheOldCapReadsInLittleMemoryWithProgress)
{
    int const fixtures = 1000;
    CefFile const file(LargeFile(fixtures));
    // Ensures the file really is above 32 MiB.
    ASSERT_GT(QFileInfo(file.Path()).size(), 32 * 1024 * 1024);
    qint64 lastDone = -1;
    qint64 lastTotal = 0;
    bool monotonic = true;
    // Checks every report: done never goes back and never passes total.
    lxe::CefProgress const progress = [&](qint64 done, qint64 total) {
        monotonic = monotonic && done >= lastDone && done <= total;
        lastDone = done;
        lastTotal = total;
    };
    // PeakKilobytes gives the process's peak memory, and the rise during the read is what is
    // measured.
    long const before = PeakKilobytes();
    std::vector<lxe::FixtureResult> results;
    QString error;
    ASSERT_TRUE(lxe::CEFFixtureReader::ProcessCefFixtureFile(file.Path(), results, &error, progress))
        << error.toStdString();
    // 512 * 1024 kilobytes is 512 MiB.
    EXPECT_LT(PeakKilobytes() - before, 512 * 1024) << "a whole DOM of the file needs well over 1 GB";
    ASSERT_EQ(results.size(), std::size_t(fixtures));
    EXPECT_EQ(results.back().GetError(), "OK");
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(lastDone, lastTotal) << "the last report says the file is done";
    EXPECT_EQ(lastTotal, 2 * QFileInfo(file.Path()).size()) << "the check and the conversion both count";
}

// After the root element the check goes on reporting progress, so Stop can
// act there too, and judges a long run of processing instructions with a
// stream reader per run, not one each.
TEST(FixtureStreamTest, ALongEpilogReportsProgressAndIsJudgedInRuns)
{
    // A library with one dimmer fixture; everything appended after it is epilog.
    QByteArray const head = Document({DimmerFixture()}).toUtf8();
    constexpr int kInstructions = 1 << 20;
    // 2^20 instructions of 9 bytes each make an epilog of 9 MiB.
    QByteArray const xml = head + QByteArray("<?pi x?>\n").repeated(kInstructions);
    int reportsAfterTheRoot = 0;
    lxe::CefProgress const progress = [&](qint64 done, qint64 total) {
        // Counts only reports whose position lies past the head and before the end, that is,
        // during the epilog.
        reportsAfterTheRoot += done > head.size() && done < total ? 1 : 0;
    };
    // Counts allocations from here on, around the check only.
    ks::test::AllocationCount const count;
    CheckOutcome const outcome = CheckBytes(xml, progress);
    EXPECT_TRUE(outcome.taken) << outcome.error.toStdString();
    long long const allocations = count.Allocations();
    // About one report per feed chunk of the whole input, with 2 to spare for the ends.
    EXPECT_GE(reportsAfterTheRoot, xml.size() / lxe::CefXmlFeed::kChunkBytes - 2);
    // Checked only where the counter works. Fewer than 65536 allocations for 1048576 instructions
    // means readers are not made one per instruction.
    if (ks::test::AllocationCount::Available())
        EXPECT_LT(allocations, kInstructions / 16) << "a reader costs a few allocations";
}

} // namespace
