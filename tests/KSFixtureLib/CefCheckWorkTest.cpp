// The check's work grows with the file, whatever its shape: Qt's readers are
// given what they need to judge it, counted through the check's seam
// (ReaderWork) in CefReadChild, the unsanitized reader, at sizes where work
// that grows faster than the file shows plainly; never timed. A long comment, processing instruction or CDATA
// section is not read again at every slice; the pieces between fixtures are
// judged in runs, a reader for many; a UTF-16 document type is judged by the
// stream reader with progress, in about the memory of its UTF-8 copy.

#include "CefChildTestUtil.h"
#include "CefFixtureTestUtil.h"

#include "KSFixtureLib/CefXmlFeed.h"

#include <QRegularExpression>
#include <QTextCodec>

#include <gtest/gtest.h>

namespace {

using namespace cef_test;

constexpr int kCheckWorkMi = 1024 * 1024;
// As long as the pieces a stream reader is given at a time, and a little more.
constexpr qint64 kCheckWorkLongestStep = 2 * kCheckWorkMi + 64 * 1024;
// What the DOM reader judges of a file the stream reader takes: the XML
// declaration alone, with a root.
constexpr qint64 kCheckWorkDeclarationJudged = 64;

// What the child's check of a file gave.
struct CheckedWork {
    QString outcome;
    qint64 stream = -1;
    qint64 dom = -1;
    qint64 readers = -1;
    qint64 reports = -1;
    qint64 longest = -1;
};

CheckedWork CheckInChild(QByteArray const& xml)
{
    CefFile const file(xml);
    ChildOutcome const child = RunReadChild(file.Path(), 0, {}, QStringLiteral("check"));
    EXPECT_FALSE(child.crashed);
    CheckedWork work;
    work.outcome = child.lines.value(0);
    QRegularExpressionMatch const counts =
        QRegularExpression(
            QStringLiteral("^work stream (\\d+) dom (\\d+) readers (\\d+) reports (\\d+) longest (\\d+)$"))
            .match(child.lines.value(1));
    EXPECT_TRUE(counts.hasMatch()) << child.lines.join(QLatin1Char('|')).toStdString();
    if (counts.hasMatch()) {
        work.stream = counts.captured(1).toLongLong();
        work.dom = counts.captured(2).toLongLong();
        work.readers = counts.captured(3).toLongLong();
        work.reports = counts.captured(4).toLongLong();
        work.longest = counts.captured(5).toLongLong();
    }
    return work;
}

// A document of one or two fixtures, cut where a long part goes; the parts
// are put together in one buffer, as test files of this size are large.
struct CutDocument {
    QByteArray before;
    QByteArray after;

    QByteArray With(QByteArray const& open, int characters, char letter, QByteArray const& close) const
    {
        QByteArray xml;
        xml.reserve(before.size() + open.size() + characters + close.size() + after.size());
        xml += before;
        xml += open;
        xml.append(characters, letter);
        xml += close;
        xml += after;
        return xml;
    }

    QByteArray With(QByteArray const& piece, int times) const
    {
        QByteArray xml;
        xml.reserve(before.size() + piece.size() * times + after.size());
        xml += before;
        for (int i = 0; i < times; ++i)
            xml += piece;
        xml += after;
        return xml;
    }
};

QByteArray const kCheckWorkDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

CutDocument InAFixture()
{
    QByteArray const fixture = DimmerFixture().toUtf8();
    int const end = fixture.lastIndexOf("</Fixture>");
    return {kCheckWorkDeclaration + "<Library>" + fixture.left(end), fixture.mid(end) + "</Library>"};
}

CutDocument BetweenTwoFixtures()
{
    QByteArray const fixture = DimmerFixture().toUtf8();
    return {kCheckWorkDeclaration + "<Library>" + fixture, fixture + "</Library>"};
}

CutDocument AfterTheRoot()
{
    return {kCheckWorkDeclaration + "<Library>" + DimmerFixture().toUtf8() + "</Library>", {}};
}

// Before the root, after the given start of the prolog.
CutDocument BeforeTheRoot(QByteArray const& start, QByteArray const& end = {})
{
    return {start, end + "<Library>" + DimmerFixture().toUtf8() + "</Library>"};
}

// A comment after the root, in a fixture and between two fixtures, and long
// pieces of every kind in every place, with bodies the DOM reader takes as
// they stand or with control characters, which only the stream reader
// refuses: none read again at every slice. At 8 Mi characters a piece read
// again at every slice of 1 Mi costs the stream reader 4.5 times its size.
TEST(CefCheckWorkTest, ALongCommentInstructionOrCdataSectionIsReadOnce)
{
    constexpr int k8M = 8 * kCheckWorkMi;
    struct Case {
        char const* name;
        QByteArray xml;
    };
    Case const cases[] = {
        {"a comment after the root", AfterTheRoot().With("<!--", k8M, 'c', "-->")},
        {"a comment in a fixture", InAFixture().With("<!--", k8M, 'c', "-->")},
        {"a comment between fixtures", BetweenTwoFixtures().With("<!--", k8M, 'c', "-->")},
        {"an instruction in a fixture", InAFixture().With("<?note ", k8M, 'p', "?>")},
        {"a CDATA section in a fixture", InAFixture().With("<N><![CDATA[", k8M, 'd', "]]></N>")},
        {"an instruction between fixtures", BetweenTwoFixtures().With("<?note ", k8M, 'p', "?>")},
        {"a comment before the root", BeforeTheRoot({}).With("<!--", k8M, 'c', "-->")},
        {"a comment in the document type",
         BeforeTheRoot("<!DOCTYPE Library [", "]>").With("<!--", k8M, 'c', "-->")},
        {"an instruction in the document type",
         BeforeTheRoot("<!DOCTYPE Library [", "]>").With("<?note ", k8M, 'p', "?>")},
        {"a comment of control characters between fixtures",
         BetweenTwoFixtures().With("<!--", k8M, '\x01', "-->")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedWork const work = CheckInChild(c.xml);
        EXPECT_EQ(work.outcome.toStdString(), "taken");
        EXPECT_LE(work.stream, 2 * c.xml.size());
        EXPECT_LE(work.dom, kCheckWorkDeclarationJudged);
        EXPECT_LE(work.longest, kCheckWorkLongestStep);
    }
}

// Processing instructions between two fixtures, and small elements among
// text between them, 8 MB of each: a stream reader per run of pieces, not
// per piece, and progress reports about as many as the file's chunks.
TEST(CefCheckWorkTest, PiecesBetweenFixturesAreJudgedInRuns)
{
    constexpr int k8MB = 8 * 1000 * 1000;
    struct Case {
        char const* name;
        QByteArray xml;
    };
    Case const cases[] = {
        {"processing instructions", BetweenTwoFixtures().With("<?pi x?>\n", k8MB / 9)},
        {"small elements among text", BetweenTwoFixtures().With("x<P/>", k8MB / 5)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedWork const work = CheckInChild(c.xml);
        EXPECT_EQ(work.outcome.toStdString(), "taken");
        // A run ends at 1 Mi characters or 64 Ki nodes.
        EXPECT_LE(work.readers, c.xml.size() / (64 * 1024) + 16);
        EXPECT_LE(work.reports,
                  c.xml.size() / lxe::CefXmlFeed::kChunkBytes + c.xml.size() / kCheckWorkMi + 16);
        EXPECT_LE(work.stream, 2 * c.xml.size());
        EXPECT_LE(work.longest, kCheckWorkLongestStep);
    }
}

// A root with an attribute twice, which only the DOM reader takes, after a
// document type of 8 Mi characters: the DOM reader judges all before the
// root's end in slices, with progress between them.
TEST(CefCheckWorkTest, TheDomReadersStepOnALongPrologReportsProgress)
{
    QByteArray const declaration = "<!ELEMENT Library ANY>";
    CutDocument const document{"<!DOCTYPE Library [",
                               "]><Library A=\"1\" A=\"1\">" + DimmerFixture().toUtf8() + "</Library>"};
    QByteArray const xml = document.With(declaration, 8 * kCheckWorkMi / declaration.size());
    CheckedWork const work = CheckInChild(xml);
    EXPECT_EQ(work.outcome.toStdString(), "taken");
    EXPECT_GE(work.dom, 8 * kCheckWorkMi - declaration.size());
    EXPECT_LE(work.longest, kCheckWorkLongestStep);
}

// A document type of 8 Mi characters of notation and element declarations,
// in a file that names its encoding.
QByteArray Notations(char const* codec)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    auto const encoded = [&](QString const& text) {
        return QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &state);
    };
    QString const named = QLatin1String(codec).startsWith(QLatin1String("UTF-16")) ? "UTF-16" : codec;
    // Notations below the bound of a document type's nodes.
    QString const notation = QStringLiteral("<!NOTATION n SYSTEM 'x'><!ELEMENT Library ANY>");
    CutDocument const document{
        encoded("<?xml version=\"1.0\" encoding=\"" + named + "\"?><!DOCTYPE Library ["),
        encoded("]><Library>" + DimmerFixture() + "</Library>")};
    return document.With(encoded(notation), 8 * kCheckWorkMi / notation.size());
}

// The XML declaration, which the DOM reader judges on its own, no longer
// sends the UTF-16 document type to it: the stream reader judges it, with
// progress, as it judges the UTF-8 copy.
TEST(CefCheckWorkTest, AUtf16DocumentTypeIsJudgedWithProgress)
{
    for (char const* codec : {"UTF-16LE", "UTF-8"}) {
        SCOPED_TRACE(codec);
        QByteArray const xml = Notations(codec);
        CheckedWork const work = CheckInChild(xml);
        EXPECT_EQ(work.outcome.toStdString(), "taken");
        EXPECT_LE(work.dom, kCheckWorkDeclarationJudged);
        EXPECT_LE(work.longest, kCheckWorkLongestStep);
        EXPECT_GE(work.stream, 8 * kCheckWorkMi - 32);
    }
}

// Read whole, the UTF-16 file fits in twice the peak its UTF-8 copy took,
// with the address space limited to that (the text's spare capacity counts
// there, not in the peak), and peaks about as high.
TEST(CefCheckWorkTest, AUtf16DocumentTypeReadsInAboutTheMemoryOfItsUtf8Copy)
{
    CefFile const utf8(Notations("UTF-8"));
    ChildOutcome const copy = RunReadChild(utf8.Path(), 0, {}, QStringLiteral("results"));
    ASSERT_EQ(copy.lines.value(0).toStdString(), "read 1");
    ASSERT_GT(copy.peakKiB, 0);
    CefFile const utf16(Notations("UTF-16LE"));
    ChildOutcome const limited = RunReadChild(utf16.Path(), copy.peakKiB * 2, {}, QStringLiteral("results"));
    ASSERT_FALSE(limited.crashed);
    EXPECT_EQ(limited.lines.value(0).toStdString(), "read 1")
        << "the UTF-8 copy's peak: " << copy.peakKiB << " KiB";
    EXPECT_LE(limited.peakKiB, copy.peakKiB * 5 / 4);
}

} // namespace
