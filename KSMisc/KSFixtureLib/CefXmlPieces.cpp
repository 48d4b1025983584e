#include "KSFixtureLib/CefXmlPieces.h"

#include <QDomDocument>
#include <QXmlInputSource>
#include <QXmlStreamReader>

#include <algorithm>
#include <exception>

namespace lxe {

namespace {

using Kind = CefXmlScanner::Kind;

// What the stream reader is given at a time: it decodes all it is given at once.
constexpr qint64 kJudgedCharacters = 1024 * 1024;
// What the DOM reader is given at a time: it builds nodes as it reads, at
// many times the stream reader's cost per character.
constexpr qint64 kDomSliceCharacters = 64 * 1024;

QString Joined(QStringView before, QStringView text, QStringView after = {})
{
    QString joined;
    joined.reserve(int(before.size() + text.size() + after.size()));
    joined.append(before.data(), int(before.size()));
    joined.append(text.data(), int(text.size()));
    joined.append(after.data(), int(after.size()));
    return joined;
}

QString Wrapped(QStringView text)
{
    return Joined(u"<r>", text, u"</r>");
}

// ASCII but DEL.
bool IsAsciiName(QStringView name)
{
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x7F; });
}

// Names the stream reader read: from DEL on the DOM reader takes fewer
// characters in names than the stream reader does.
bool HasAsciiNames(QXmlStreamReader const& reader)
{
    if (reader.isProcessingInstruction())
        return IsAsciiName(reader.processingInstructionTarget());
    if (!reader.isStartElement())
        return true;
    QXmlStreamAttributes const attributes = reader.attributes();
    return IsAsciiName(reader.qualifiedName())
        && std::all_of(attributes.begin(), attributes.end(), [](QXmlStreamAttribute const& attribute) {
               return IsAsciiName(attribute.qualifiedName());
           });
}

// A long markup given to the stream reader in short: the characters it keeps
// from its start, then the tail. Offsets are in the piece's text.
struct StandIn {
    qint64 start = 0;
    qint64 end = 0;
    qint64 kept = 0;
    QStringView tail;
};

// The DOM reader takes a comment, an instruction's data or a CDATA section
// whatever characters it holds but the few it refuses; the stream reader
// also refuses control characters there, so it is given the markup without
// its body. An instruction keeps its target, which the readers judge as a name.
StandIn Shortened(QStringView markup)
{
    if (markup.startsWith(QLatin1String("<!--")))
        return {0, markup.size(), 4, u"-->"};
    if (markup.startsWith(QLatin1String("<![CDATA[")))
        return {0, markup.size(), 9, u"]]>"};
    qint64 target = 2;
    while (target < markup.size() - 2 && !CefXmlPieces::IsXmlSpace(markup[target]))
        ++target;
    return {0, markup.size(), target, target < markup.size() - 2 ? QStringView(u" ?>") : QStringView(u"?>")};
}

// Why the DOM reader refuses a long markup, whatever stands around it, with
// the offset in the markup where it does; empty when it takes it. It ends a
// comment at its first "--", and takes U+FFFE and U+FFFF for the end of its
// input wherever they stand.
QString Refusal(QStringView markup, qint64& at)
{
    bool const comment = markup.startsWith(QLatin1String("<!--"));
    // The body and the first '-' of the end.
    qint64 const dashes = comment ? markup.mid(4, markup.size() - 6).indexOf(QLatin1String("--")) : -1;
    qint64 const endOfInput =
        std::find_if(markup.begin(), markup.end(), [](QChar c) { return c.unicode() >= 0xFFFE; })
        - markup.begin();
    if (dashes >= 0 && 4 + dashes < endOfInput) {
        at = 4 + dashes;
        return QStringLiteral("a comment holds \"--\" before its end");
    }
    if (endOfInput == markup.size())
        return QString();
    at = endOfInput;
    QString const what = comment                        ? QStringLiteral("a comment")
        : markup.startsWith(QLatin1String("<![CDATA[")) ? QStringLiteral("a CDATA section")
                                                        : QStringLiteral("a processing instruction");
    return QStringLiteral("%1 holds U+%2").arg(what, QString::number(markup[at].unicode(), 16).toUpper());
}

// What the stream reader is given in place of the file's own text: the XML
// declaration, which the DOM reader judged, as one it takes (it refuses
// another version and, given UTF-8, any other encoding); the long markup in
// short. Empty, else the reason why the DOM reader refuses a long markup,
// with its line.
QString StandIns(CefXmlPieces::Piece const& piece, std::vector<StandIn>& standIns)
{
    if (piece.declaration > 0)
        standIns.push_back({0, piece.declaration, 0, u"<?xml version=\"1.0\"?>"});
    for (CefXmlScanner::Span const& span : piece.longMarkup) {
        qint64 const start = span.start - piece.start;
        if (start < piece.declaration)
            continue;
        QStringView const markup = piece.text.mid(start, span.end - span.start);
        qint64 at = 0;
        QString const reason = Refusal(markup, at);
        if (!reason.isEmpty())
            return reason
                + QStringLiteral(" at line %1")
                      .arg(piece.line + CefXmlScanner::LineBreaks(piece.text.left(start + at)));
        StandIn standIn = Shortened(markup);
        standIn.start += start;
        standIn.end += start;
        standIns.push_back(standIn);
    }
    return QString();
}

// Qt's stream reader given a piece slice by slice, as UTF-8. Progress is told
// after every kJudgedCharacters of text given or passed over.
class SlicedReader {
public:
    explicit SlicedReader(CefXmlPieces::Watch const& watch) : mWatch(watch)
    {
        mReader.setNamespaceProcessing(false);
    }

    void Read(QStringView text)
    {
        for (qint64 at = 0; at < text.size() && !Refused();) {
            qint64 length = std::min(kJudgedCharacters, text.size() - at);
            // A surrogate pair stays whole.
            length -= at + length < text.size() && text[at + length - 1].isHighSurrogate() ? 1 : 0;
            ReadSlice(text.mid(at, length));
            at += length;
        }
    }

    void PassOver(qint64 characters) { Worked(characters); }

    bool Refused() const
    {
        return mReader.hasError() && mReader.error() != QXmlStreamReader::PrematureEndOfDocumentError;
    }

    bool Taken() const { return !mReader.hasError() && mAsciiNames; }

private:
    void ReadSlice(QStringView slice)
    {
        if (mWatch.judged)
            mWatch.judged(mStarted ? CefReader::kStreamReader : CefReader::kNewStreamReader, slice);
        mStarted = true;
        mReader.addData(slice.toUtf8());
        do {
            mReader.readNext();
            mAsciiNames = mAsciiNames && HasAsciiNames(mReader);
        } while (!mReader.atEnd());
        Worked(slice.size());
    }

    void Worked(qint64 characters)
    {
        mSinceStep += characters;
        if (mSinceStep < kJudgedCharacters)
            return;
        mSinceStep = 0;
        if (mWatch.step)
            mWatch.step();
    }

    CefXmlPieces::Watch const& mWatch;
    QXmlStreamReader mReader;
    bool mAsciiNames = true;
    bool mStarted = false;
    qint64 mSinceStep = 0;
};

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

// Qt's DOM reader given the parts of a text slice by slice, with progress
// told after each: the only way to read with it in steps. What the progress
// throws must not pass through Qt: it ends the input, and is thrown again
// once the reader has returned.
class SlicedSource : public QXmlInputSource {
public:
    SlicedSource(std::vector<QStringView> parts, CefXmlPieces::Watch const& watch)
        : mParts(std::move(parts)), mWatch(watch)
    {
        setData(NextSlice());
    }

    void fetchData() override
    {
        QString slice;
        try {
            if (mWatch.step)
                mWatch.step();
            slice = NextSlice();
        } catch (...) {
            mThrown = std::current_exception();
            mParts.clear();
            slice.clear();
        }
        setData(slice);
    }

    void RethrowStop() const
    {
        if (mThrown)
            std::rethrow_exception(mThrown);
    }

private:
    QString NextSlice()
    {
        while (!mParts.empty() && mParts.front().isEmpty())
            mParts.erase(mParts.begin());
        if (mParts.empty())
            return QString();
        QStringView& part = mParts.front();
        qint64 length = std::min(kDomSliceCharacters, part.size());
        // A surrogate pair and a CR LF stay whole.
        bool const cut = length < part.size()
            && (part[length - 1].isHighSurrogate() || part[length - 1] == QLatin1Char('\r'));
        length -= cut ? 1 : 0;
        QStringView const slice = part.left(length);
        part = part.mid(length);
        if (mWatch.judged)
            mWatch.judged(CefReader::kDomReader, slice);
        return slice.toString();
    }

    std::vector<QStringView> mParts;
    CefXmlPieces::Watch const& mWatch;
    std::exception_ptr mThrown;
};

// Whether Qt's DOM reader takes the source's text, else its reason and line.
bool ReadByDom(SlicedSource& source, QString& message, int& line)
{
    QDomDocument document;
    return document.setContent(&source, false, &message, &line);
}

QT_WARNING_POP

} // namespace

bool CefXmlPieces::IsXmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r');
}

bool CefXmlPieces::IsStartTag(CefXmlScanner::Token const& token)
{
    return token.kind == Kind::kStartTag || token.kind == Kind::kEmptyTag;
}

int CefXmlPieces::EntityDeclarationLine(CefXmlScanner::Token const& documentType, QStringView text)
{
    qsizetype const at = text.indexOf(QLatin1String("<!ENTITY"));
    return at < 0 ? 0 : documentType.line + CefXmlScanner::LineBreaks(text.left(at));
}

// The stream reader is given the text as the document has it but for the
// stand-ins, which leave its verdict as it was.
QString CefXmlPieces::Judge(Piece const& piece, Watch const& watch)
{
    std::vector<StandIn> standIns;
    QString const refused = StandIns(piece, standIns);
    if (!refused.isEmpty())
        return refused;
    SlicedReader reader(watch);
    reader.Read(piece.before);
    qint64 at = 0;
    for (StandIn const& standIn : standIns) {
        reader.Read(piece.text.mid(at, standIn.start - at));
        reader.Read(piece.text.mid(standIn.start, standIn.kept));
        reader.Read(standIn.tail);
        reader.PassOver(standIn.end - standIn.start - standIn.kept);
        at = standIn.end;
    }
    reader.Read(piece.text.mid(at));
    reader.Read(piece.closing);
    if (reader.Taken() && !piece.namesBeyondAscii)
        return QString();
    return JudgeByDom({piece.before, piece.text, piece.closing}, piece.line, watch);
}

QString CefXmlPieces::JudgeByDom(std::vector<QStringView> parts, int line, Watch const& watch)
{
    SlicedSource source(std::move(parts), watch);
    QString message;
    int errorLine = 0;
    bool const taken = ReadByDom(source, message, errorLine);
    source.RethrowStop();
    if (taken)
        return QString();
    return message + QStringLiteral(" at line %1").arg(line + std::max(errorLine, 1) - 1);
}

bool CefXmlPieces::IsDeclaration(CefXmlScanner::Token const& token, QStringView text)
{
    return token.kind == Kind::kInstruction && text.startsWith(QLatin1String("<?xml")) && text.size() > 5
        && (IsXmlSpace(text[5]) || text[5] == QLatin1Char('?'));
}

QString CefXmlPieces::JudgeDeclaration(CefXmlScanner::Token const& token, QStringView text,
                                       Watch const& watch)
{
    return IsDeclaration(token, text) ? JudgeByDom({text, u"<r/>"}, token.line, watch) : QString();
}

QString CefXmlPieces::JudgeContent(Piece piece, Kind after, Watch const& watch)
{
    piece.before = after == Kind::kStartTag ? QStringView(u"<r>")
        : after == Kind::kCData             ? QStringView(u"<r><![CDATA[]]>")
                                            : QStringView(u"<r><x/>");
    piece.closing = u"</r>";
    return Judge(piece, watch);
}

QString CefXmlPieces::JudgeEpilog(Piece piece, Watch const& watch)
{
    if (std::all_of(piece.text.begin(), piece.text.end(), IsXmlSpace))
        return QString();
    piece.before = u"<r/>";
    return Judge(piece, watch);
}

CefXmlPieces::Node CefXmlPieces::NodeOf(CefXmlScanner::Token const& token, QStringView text)
{
    if (token.kind == Kind::kCData)
        return Node::kText;
    if (token.kind != Kind::kText)
        return Node::kOther;
    if (!text.contains(QLatin1Char('&')))
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }) ? Node::kNone
                                                                                          : Node::kText;
    // References: the DOM reader resolves some and keeps others as nodes of their own.
    QDomDocument document;
    document.setContent(Wrapped(text));
    QDomNode const first = document.documentElement().firstChild();
    return first.isNull() ? Node::kNone : first.isText() ? Node::kText : Node::kOther;
}

} // namespace lxe
