/*
 * Checks a loader that turns XML bytes or a device into a DOM document and refuses what it judges
 * hostile or faulty: entity declarations, deep nesting, too many attributes, bad encodings and
 * oversized devices. Refusals are checked for bounded cost in allocations and peak memory, and for
 * the reason and line their message names. Before the root, that line must match the one
 * QDomDocument itself reports. The checks go through Load and Check and through the cef_test
 * helpers CheckBytes and FaultOf, whose outcome says whether a document was taken, its error and
 * the bytes read. Ordinary documents, one declared as Latin-1 among them, must still load.
 */
#include "CefTestUtil.h"

#include "KSFixtureLib/CefXmlFeed.h"
#include "KSFixtureLib/CefXmlLoader.h"
#include "KSFixtureLib/CefXmlScanner.h"
#include "Support/AllocationCount.h"

#include <QBuffer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

using cef_test::DeclaredAttributes;
using cef_test::TagAttributes;
using lxe::CefXmlLoader;

// ru_maxrss is a high-water mark of resident memory, in kilobytes on Linux. The difference of two
// readings therefore shows only growth past the earlier peak and never a fall.
long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Ten entities, each after the first naming the one below it ten times: lol1 holds ten lol, lol2
// ten lol1, and so on. The single &lol9; in the root would expand to 10^9 copies of the three-byte
// text, about 3 GB.
QByteArray NestedExpansion()
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    for (int level = 1; level < 10; ++level) {
        xml += "<!ENTITY lol" + QByteArray::number(level) + " \"";
        for (int i = 0; i < 10; ++i)
            xml += "&lol" + (level > 1 ? QByteArray::number(level - 1) : QByteArray()) + ";";
        xml += "\">\n";
    }
    return xml + "]>\n<lolz>&lol9;</lolz>\n";
}

// One large entity used many times: Qt's nesting guard does not stop this one.
QByteArray RepeatedExpansion()
{
    // 40,000 references to a 40,000-byte entity would expand to 1.6 GB, though no entity names
    // another.
    QByteArray xml = "<!DOCTYPE r [<!ENTITY a \"" + QByteArray(40000, 'x') + "\">]><r>";
    for (int i = 0; i < 40000; ++i)
        xml += "&a;";
    return xml + "</r>";
}

// With an outer name the depth is levels + 1. So Nested(kMaxDepth, "r") is one level beyond the
// limit, and Nested(kMaxDepth - 1, "r") stands exactly at it.
QByteArray Nested(int levels, QByteArray const& outer = {})
{
    QByteArray xml;
    for (int i = 0; i < levels; ++i)
        xml += "<a>";
    for (int i = 0; i < levels; ++i)
        xml += "</a>";
    return outer.isEmpty() ? xml : "<" + outer + ">" + xml + "</" + outer + ">";
}

TEST(XmlLoaderTest, HostileDocumentsAreRefusedQuicklyWithBoundedMemory)
{
    struct Case {
        char const* name;
        QByteArray xml;
    };
    Case const cases[] = {
        {"nested entities", NestedExpansion()},
        {"one entity repeated", RepeatedExpansion()},
        {"parameter entity", "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY a 'x'>\"> %p;]><r>&a;</r>"},
        {"external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>"},
        {"not well-formed", "<r><a></r>"},
        {"deeply nested", Nested(25000)},
        {"one level too deep", Nested(CefXmlLoader::kMaxDepth, "r")},
        {"empty", ""},
    };
    // Each case runs on its own, so a refusal's memory or allocations cannot hide behind another
    // case's.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the load, so the bound below covers only growth this case causes past the
        // earlier peak.
        long const before = PeakKilobytes();
        ks::test::AllocationCount const count;
        QDomDocument document;
        QString error;
        EXPECT_FALSE(CefXmlLoader::Load(c.xml, document, &error));
        long long const allocations = count.Allocations();
        EXPECT_FALSE(error.isEmpty());
        // The refusal's work, not the expansion's: a few allocations per byte read.
        EXPECT_LT(allocations, 4LL * c.xml.size() + 1000) << allocations;
        // 64 * 1024 kilobytes, 64 MiB on Linux, is far below what the expansions above would need,
        // so an expanding loader fails here even where its allocations are few.
        EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
        // A refused load leaves the document without a root, so no partial tree reaches the
        // caller.
        EXPECT_TRUE(document.documentElement().isNull());
    }
}

TEST(XmlLoaderTest, RefusalsSayWhy)
{
    struct Case {
        char const* name;
        QByteArray xml;
        char const* reason;
    };
    Case const cases[] = {
        {"depth", "<r>\n" + Nested(100), "elements are nested deeper than 32 levels at line 2"},
        {"encoding",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n<a N=\"\xc3\x28\"/></r>",
         "the text is not valid UTF-8 at line 3"},
        {"entities",
         "<!DOCTYPE r [\n<!ENTITY a \"x\">]><r>&a;</r>",
         "entity declarations are not accepted at line 2"},
        {"not well-formed", "<r>\n<a></r>", "at line 2"},
        // The child's fault comes before the file's end.
        {"a child's end tag missing", "<r><a>\n</r>", "tag mismatch at line 2"},
        // A CR alone ends a line, a CR LF one line.
        {"depth after CR line ends",
         "<r>\r\r" + Nested(100),
         "elements are nested deeper than 32 levels at line 3"},
        {"depth after CR LF line ends",
         "<r>\r\n\r\n" + Nested(100),
         "elements are nested deeper than 32 levels at line 3"},
        {"not well-formed after mixed line ends", "<r>\r\n\r\r\n<a></r>", "at line 4"},
        {"encoding after CR line ends",
         "<r>\r\r<a N=\"\xc3\x28\"/></r>",
         "the text is not valid UTF-8 at line 3"},
        // The DOM reader refuses these whatever stands around them.
        {"two dashes in a long comment",
         "<r>\n<!--" + QByteArray(int(lxe::CefXmlScanner::kLongMarkupCharacters), '-') + "--></r>",
         "a comment holds \"--\" before its end at line 2"},
        {"U+FFFF in a long CDATA section",
         "<r><![CDATA[" + QByteArray(int(lxe::CefXmlScanner::kLongMarkupCharacters), '\n')
             + "\xef\xbf\xbf]]></r>",
         "a CDATA section holds U+FFFF at line 65537"},
        {"a control character in the document type",
         "<!DOCTYPE r [\n<!ELEMENT r\x1e ANY>]><r/>",
         "the document type holds a control character at line 2"},
        // The stream reader takes DEL and the C1 controls in the document type's names.
        {"DEL in the document type's name",
         "\n<!DOCTYPE r\x7f><r/>",
         "the document type holds a control character at line 2"},
        {"U+0085 in the document type's name",
         "<!DOCTYPE r\xc2\x85><r/>",
         "the document type holds a control character at line 1"},
        {"U+009F in an attribute-list declaration",
         "<!DOCTYPE r [<!ATTLIST r\n\na\xc2\x9f CDATA #IMPLIED>]><r/>",
         "the document type holds a control character at line 3"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QDomDocument document;
        QString error;
        EXPECT_FALSE(CefXmlLoader::Load(c.xml, document, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
}

// Before the root a refusal names the line the whole-document DOM named:
// the text up to the root is judged as the document's start, wherever the
// root stands, by the stream reader, the DOM reader or the scanner.
TEST(XmlLoaderTest, RefusalsBeforeTheRootAreAtTheDomsLine)
{
    // 40,000 declarations put the bad name far into a long document type, where the reported line
    // must still match the DOM's.
    QByteArray const declarations = QByteArray("<!ELEMENT r ANY>\n").repeated(40000);
    // A comment opened with kLongMarkupCharacters characters after it, so a later "--" lies past
    // the long-markup threshold.
    QByteArray const longComment = "<!--" + QByteArray(int(lxe::CefXmlScanner::kLongMarkupCharacters), 'c');
    struct Case {
        char const* name;
        QByteArray xml;
    };
    Case const cases[] = {
        {"text before the root", "x\n\n<r/>"},
        {"text after a comment", "<!-- c -->\n\nx\n\n<r/>"},
        {"a declaration after the start", "\n\n<?xml version=\"1.0\"?>\n<r/>"},
        {"a bad name in the document type",
         "<?xml version=\"1.0\"?>\n<!-- 1 -->\n\n\n\n<!DOCTYPE r [<!ELEMENT 1r ANY>]>\n\n\n\n\n<r/>"},
        {"a bad name late in a long document type",
         "<!DOCTYPE r [\n" + declarations + "<!ELEMENT 1r ANY>]>\n\n<r/>"},
        {"DEL in the document type's name", "\n<!DOCTYPE r\x7f>\n\n<r/>"},
        {"U+0085 in the document type's name", "\n\n<!DOCTYPE r\xc2\x85>\n<r/>"},
        {"U+00A0 in the document type's name", "\n\n<!DOCTYPE r\xc2\xa0>\n<r/>"},
        {"a control character in the internal subset", "<!DOCTYPE r [\n\n<!ELEMENT r\x01 ANY>]>\n\n<r/>"},
        {"two dashes in a long comment", "\n\n" + longComment + "-- -->\n\n<r/>"},
        {"a root name starting with a digit", "<!-- c -->\n\n<1r/>"},
        {"a root name the DOM refuses", "<!-- c -->\n\n\n<r\xc3\x97/>"},
        {"DEL in the root's attribute name", "\n\n<r a\x7f=\"1\"/>"},
        {"an attribute without a value on the root", "\n<r\n\na/>"},
        // Taken by the DOM reader alone: it judges all before the fault.
        {"an attribute twice, then a bad one", "\n<r a=\"1\" a=\"2\"\n\n1b=\"3\">\n</r>"},
        {"a long document type and a root name the DOM refuses",
         "<!DOCTYPE r [\n" + declarations + "]>\n\n<r\xc3\x97/>"},
    };
    // Anchored at the message's end, so only the trailing line number is taken, whatever text
    // comes before it.
    QRegularExpression const atLine(QStringLiteral(" at line (\\d+)$"));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QString message;
        int domLine = 0;
        // QDomDocument over the whole bytes gives the reference line, and each case must be one it
        // refuses too.
        ASSERT_FALSE(QDomDocument().setContent(c.xml, &message, &domLine));
        cef_test::CheckOutcome const outcome = cef_test::CheckBytes(c.xml);
        EXPECT_FALSE(outcome.taken);
        QRegularExpressionMatch const line = atLine.match(outcome.error);
        ASSERT_TRUE(line.hasMatch()) << outcome.error.toStdString();
        EXPECT_EQ(line.captured(1).toInt(), domLine)
            << outcome.error.toStdString() << " / the DOM: " << message.toStdString();
    }
}

// Qt's stream reader takes time in the square of the attributes of one tag
// and of those a document type declares: beyond the bounds a file is refused
// while the scanner is still inside the tag or the document type, long before
// it is read whole. The whole-document DOM took these files.
TEST(XmlLoaderTest, TagsAndDocumentTypesOfTooManyAttributesAreRefusedBeforeTheyAreReadWhole)
{
    struct Case {
        char const* name;
        QByteArray xml;
        char const* reason;
    };
    Case const cases[] = {
        {"a tag of 100,000 attributes",
         "<L>\n<Fixture" + TagAttributes(100000) + "/></L>",
         "a tag holds more than 256 attributes at line 2"},
        {"a root of 100,000 attributes",
         "<L" + TagAttributes(100000) + "><Fixture/></L>",
         "a tag holds more than 256 attributes at line 1"},
        {"a document type of 100,000 defaults",
         "<!DOCTYPE L [\n\n<!ATTLIST L" + DeclaredAttributes("CDATA 'x'", 100000) + ">]><L/>",
         "the document type declares more than 1024 attributes with a default value at line 3"},
        {"100,000 declarations of a required attribute",
         "<!DOCTYPE L [" + ("<!ATTLIST L" + DeclaredAttributes("CDATA #REQUIRED", 1) + ">").repeated(100000)
             + "]><L/>",
         "the document type declares more than 2048 attributes at line 1"},
        {"4,096 implied attributes in one declaration",
         "<!DOCTYPE L [<!ATTLIST L\n" + DeclaredAttributes("CDATA #IMPLIED\n", 4096) + ">]><L/>",
         "the document type declares more than 2048 attributes at line 2050"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole-document DOM accepts each file, so the refusal comes from the loader's own
        // bounds and not from malformed input.
        EXPECT_TRUE(QDomDocument().setContent(c.xml));
        cef_test::CheckOutcome const outcome = cef_test::CheckBytes(c.xml);
        EXPECT_FALSE(outcome.taken);
        EXPECT_EQ(outcome.error.toStdString(), c.reason);
        // At most two chunks read shows the refusal came while the scanner was still inside the
        // tag or document type, though each file is far larger.
        EXPECT_LE(outcome.bytesRead, 2 * lxe::CefXmlFeed::kChunkBytes) << "of " << c.xml.size() << " bytes";
    }
}

// The DOM reader judges a prolog the stream reader refuses in slices: a
// progress that throws between them ends the check before the rest is read.
TEST(XmlLoaderTest, AProgressThatThrowsEndsTheDomsStep)
{
    // Two hundred thousand 16-byte element declarations make a prolog of about 3.2 MB, followed by
    // a root that carries the same attribute twice.
    QByteArray xml =
        "<!DOCTYPE r [" + QByteArray("<!ELEMENT r ANY>").repeated(200000) + "]><r a=\"1\" a=\"2\"/>";
    qint64 domCharacters = 0;
    // Counts only the characters the DOM reader judged; text the stream reader judged does not
    // move the count.
    auto const judged = [&](lxe::CefReader reader, QStringView text) {
        domCharacters += reader == lxe::CefReader::kDomReader ? text.size() : 0;
    };
    // Throws at the first progress report after the DOM reader has judged any text, so how much it
    // judged shows how soon the check stopped.
    auto const progress = [&](qint64, qint64) {
        if (domCharacters > 0)
            throw std::string("stopped");
    };
    QBuffer buffer(&xml);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The thrown string must come out of Check unchanged, not be caught and turned into a refusal.
    EXPECT_EQ(cef_test::FaultOf([&] { CefXmlLoader::Check(buffer, nullptr, progress, judged); }), "stopped");
    EXPECT_GT(domCharacters, 0);
    // Less than a quarter of the file judged means the throw ended the DOM's step between slices,
    // not after the whole prolog.
    EXPECT_LT(domCharacters, xml.size() / 4);
}

TEST(XmlLoaderTest, DocumentsAtTheDepthLimitLoad)
{
    QDomDocument document;
    QString error;
    // At kMaxDepth levels, the deepest accepted, the load must succeed, with the error shown if it
    // does not.
    EXPECT_TRUE(CefXmlLoader::Load(Nested(CefXmlLoader::kMaxDepth - 1, "r"), document, &error))
        << error.toStdString();
}

TEST(XmlLoaderTest, OversizedDeviceIsRefusedUnread)
{
    // kMaxDomBytes + 1 blanks plus the four bytes of the root put the device five bytes over the
    // bound.
    QByteArray big(int(CefXmlLoader::kMaxDomBytes) + 1, ' ');
    big.prepend("<r/>");
    QBuffer buffer(&big);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QDomDocument document;
    EXPECT_FALSE(CefXmlLoader::Load(buffer, document));
    // The position still at 0 shows the device's size was judged before any byte was read.
    EXPECT_EQ(buffer.pos(), 0);
}

// A filter file is a few hundred bytes: its read takes about that, not the bound.
TEST(XmlLoaderTest, ADeviceIsReadForWhatItHolds)
{
    // Without counts through the sanitizer runtime the byte bound cannot be checked, so the test
    // is skipped rather than passed.
    if (!ks::test::AllocationCount::Available())
        GTEST_SKIP() << "allocations are counted through the sanitizer runtime";
    QByteArray filter = "<Filters><Filter Identifier=\"{11111111-2222-3333-4444-555555555555}\" Brand=\"B\">"
                        "<Color>FF0000</Color></Filter></Filters>";
    QBuffer buffer(&filter);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ks::test::AllocationCount const count;
    QDomDocument document;
    ASSERT_TRUE(CefXmlLoader::Load(buffer, document));
    // Allocations under 4 MiB show the read buffer follows the device's content rather than
    // kMaxDomBytes.
    EXPECT_LT(count.Bytes(), 4 * 1024 * 1024) << "the bound is " << CefXmlLoader::kMaxDomBytes;
}

TEST(XmlLoaderTest, OrdinaryDocumentsLoad)
{
    struct Case {
        char const* name;
        QByteArray xml;
        char const* root;
    };
    Case const cases[] = {
        {"plain", "<Fixtures><Fixture/></Fixtures>", "Fixtures"},
        {"declaration and comment", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- c --><R>&amp;</R>", "R"},
        {"document type without entities", "<!DOCTYPE R [<!ELEMENT R ANY>]><R/>", "R"},
        {"latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R N=\"\xe9\"/>", "R"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QDomDocument document;
        QString error;
        ASSERT_TRUE(CefXmlLoader::Load(c.xml, document, &error)) << error.toStdString();
        EXPECT_EQ(document.documentElement().tagName(), QString::fromLatin1(c.root));
    }
    // The byte 0xE9 is invalid alone in UTF-8, so reading it as U+00E9 shows the declared
    // ISO-8859-1 encoding was used.
    QDomDocument document;
    ASSERT_TRUE(CefXmlLoader::Load(
        QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R N=\"\xe9\"/>"), document));
    EXPECT_EQ(document.documentElement().attribute(QStringLiteral("N")), QString(QChar(0xe9)));
}

} // namespace
