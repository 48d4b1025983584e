#include "KSFixtureLib/CefXmlScanner.h"

#include "KSFixtureLib/CefXmlLoader.h"

#include "Base/Assert.h"

#include <QIODevice>

#include <algorithm>
#include <utility>

namespace lxe {

namespace {

// Text no caller keeps is dropped in steps this large, which keeps the cost linear.
constexpr qint64 kDropCharacters = 256 * 1024;
constexpr qint64 kMiB = 1024 * 1024;

QString KindName(CefXmlScanner::Kind kind)
{
    switch (kind) {
    case CefXmlScanner::Kind::kText: return QStringLiteral("text");
    case CefXmlScanner::Kind::kComment: return QStringLiteral("a comment");
    case CefXmlScanner::Kind::kCData: return QStringLiteral("a CDATA section");
    case CefXmlScanner::Kind::kInstruction: return QStringLiteral("a processing instruction");
    case CefXmlScanner::Kind::kDocumentType: return QStringLiteral("the document type");
    default: return QStringLiteral("a tag");
    }
}

bool EndsName(QChar c)
{
    return c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('>');
}

// A control character that is not XML's white space: below U+0020, DEL and
// the C1 controls.
bool IsControl(QChar c)
{
    return (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
        || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

} // namespace

CefXmlScanner::CefXmlScanner(QIODevice& device, CefProgress progress)
    : mFeed(device), mProgress(std::move(progress)), mTotal(device.isSequential() ? 0 : device.size())
{
}

CefXmlScanner::Token CefXmlScanner::Next()
{
    Token token;
    if (!mError.isEmpty())
        return token;
    CountLines(mPosition);
    DropUnkept();
    token.start = mPosition;
    token.line = mLine;
    bool scanned = false;
    if (mPosition >= Available() && !Pull(token)) {
        return token;
    } else if (At(mPosition) != QLatin1Char('<')) {
        token.kind = Kind::kText;
        // Text ends before the next '<' or with the file.
        scanned = Find(token, QLatin1String("<"), mPosition) || mError.isEmpty();
        token.end = token.end > token.start ? token.end - 1 : Available();
    } else if (StartsWith(mPosition, QLatin1String("<!--"))) {
        token.kind = Kind::kComment;
        scanned = Find(token, QLatin1String("-->"), mPosition + 4);
    } else if (StartsWith(mPosition, QLatin1String("<![CDATA["))) {
        token.kind = Kind::kCData;
        scanned = Find(token, QLatin1String("]]>"), mPosition + 9);
    } else if (StartsWith(mPosition, QLatin1String("<!DOCTYPE"))) {
        token.kind = Kind::kDocumentType;
        scanned = ScanDocumentType(token);
    } else if (StartsWith(mPosition, QLatin1String("<?"))) {
        token.kind = Kind::kInstruction;
        scanned = Find(token, QLatin1String("?>"), mPosition + 2);
    } else if (StartsWith(mPosition, QLatin1String("<!"))) {
        token.kind = Kind::kDeclaration;
        scanned = Find(token, QLatin1String(">"), mPosition + 2);
    } else {
        token.kind = StartsWith(mPosition, QLatin1String("</")) ? Kind::kEndTag : Kind::kStartTag;
        scanned = ScanTag(token);
    }
    if (scanned && token.end - token.start > CefXmlLoader::kMaxFixtureCharacters)
        scanned = TooLong(token);
    if (scanned)
        scanned = WithinNodeBound(token);
    if (!scanned) {
        if (mError.isEmpty())
            Refuse(QStringLiteral("the file ends inside %1").arg(KindName(token.kind)), token.line);
        return Token();
    }
    if (token.kind == Kind::kComment || token.kind == Kind::kCData || token.kind == Kind::kInstruction)
        NoteMarkup(token.start, token.end);
    mPosition = token.end;
    return token;
}

void CefXmlScanner::ReportProgress() const
{
    if (mProgress)
        mProgress(mFeed.BytesRead(), mTotal);
}

QStringView CefXmlScanner::Text(qint64 start, qint64 end) const
{
    KS_ASSERT(start >= mBase && end <= Available() && start <= end);
    return QStringView(mText).mid(int(start - mBase), int(end - start));
}

std::vector<CefXmlScanner::Span> CefXmlScanner::LongMarkup(qint64 start, qint64 end) const
{
    std::vector<Span> within;
    for (Span const& span : mLongMarkup)
        if (span.start >= start && span.end <= end)
            within.push_back(span);
    return within;
}

QStringView CefXmlScanner::Name(Token const& tag) const
{
    qint64 const first = tag.start + (tag.kind == Kind::kEndTag ? 2 : 1);
    qint64 last = first;
    while (last < tag.end && !EndsName(At(last)))
        ++last;
    return Text(first, last);
}

bool CefXmlScanner::ReadElement(Token const& startTag, int depth, Token& element)
{
    element = startTag;
    if (startTag.kind == Kind::kEmptyTag)
        return true;
    QString const what = Name(startTag) == QLatin1String("Fixture") ? QStringLiteral("a Fixture element")
                                                                    : QStringLiteral("an element");
    if (mKeep < 0 || mKeep > startTag.start)
        Keep(startTag.start);
    qint64 nodes = startTag.nodes;
    for (int level = 1; level > 0;) {
        Token const token = Next();
        switch (token.kind) {
        case Kind::kEnd:
            if (mError.isEmpty())
                Refuse(QStringLiteral("the file ends inside %1").arg(what), startTag.line);
            return false;
        case Kind::kStartTag:
        case Kind::kEmptyTag:
            if (depth + level > CefXmlLoader::kMaxDepth)
                return Refuse(
                    QStringLiteral("elements are nested deeper than %1 levels").arg(CefXmlLoader::kMaxDepth),
                    token.line);
            level += token.kind == Kind::kStartTag ? 1 : 0;
            break;
        case Kind::kEndTag: --level; break;
        default: break;
        }
        if (!CountNodes(nodes, token, what))
            return false;
        if (token.end - startTag.start > CefXmlLoader::kMaxFixtureCharacters)
            return Refuse(QStringLiteral("%1 is larger than %2 MiB")
                              .arg(what)
                              .arg(CefXmlLoader::kMaxFixtureCharacters / kMiB),
                          token.line);
        element.end = token.end;
    }
    element.nodes = int(nodes);
    return true;
}

bool CefXmlScanner::CountNodes(qint64& nodes, Token const& token, QString const& what)
{
    nodes += token.nodes;
    if (nodes <= CefXmlLoader::kMaxFixtureNodes)
        return true;
    return Refuse(QStringLiteral("%1 holds more than %2 nodes and attributes")
                      .arg(what)
                      .arg(CefXmlLoader::kMaxFixtureNodes),
                  token.line);
}

bool CefXmlScanner::StartsWith(qint64 offset, QLatin1String text)
{
    Token const token{Kind::kEnd, offset, offset, mLine};
    while (Available() < offset + text.size() && Pull(token)) {
    }
    return QStringView(mText).mid(int(offset - mBase)).startsWith(text);
}

// More text for the token; false at the end of the file or on a refusal.
bool CefXmlScanner::Pull(Token const& token)
{
    if (mEndOfFile || !mError.isEmpty())
        return false;
    if (Available() - token.start > CefXmlLoader::kMaxFixtureCharacters)
        return TooLong(token);
    int const before = mText.size();
    mEndOfFile = !mFeed.Read(mText);
    if (mFeed.BadlyEncoded()) {
        return Refuse(QStringLiteral("the text is not valid %1").arg(mFeed.CodecName()),
                      mFeed.BadlyEncodedLine());
    }
    if (mFeed.BytesRead() > CefXmlLoader::kMaxFileBytes) {
        return Refuse(
            QStringLiteral("the file is larger than %1 MiB").arg(CefXmlLoader::kMaxFileBytes / kMiB), 0);
    }
    ReportProgress();
    return mText.size() > before;
}

// Sets the token's end after the terminator, searched from the offset on.
bool CefXmlScanner::Find(Token& token, QLatin1String terminator, qint64 from)
{
    for (;;) {
        int const found = mText.indexOf(terminator, int(std::max(from, mBase) - mBase));
        if (found >= 0) {
            token.end = mBase + found + terminator.size();
            return true;
        }
        from = std::max(from, Available() - terminator.size() + 1);
        if (!Pull(token))
            return false;
    }
}

bool CefXmlScanner::ScanTag(Token& token)
{
    token.nodes = token.kind == Kind::kEndTag ? 0 : 1;
    for (qint64 i = token.start + 1;; ++i) {
        if (i >= Available() && !Pull(token))
            return false;
        QChar const c = At(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Values may be long: on to the closing quote at once.
            Token value = token;
            if (!Find(value, c == QLatin1Char('"') ? QLatin1String("\"") : QLatin1String("'"), i + 1))
                return false;
            i = value.end - 1;
            token.nodes += token.kind == Kind::kEndTag ? 0 : 1;
            // Refused before the tag is read whole: Qt's stream reader would
            // compare each attribute with every one before it.
            if (token.nodes > CefXmlLoader::kMaxTagAttributes + 1)
                return Refuse(QStringLiteral("a tag holds more than %1 attributes")
                                  .arg(CefXmlLoader::kMaxTagAttributes),
                              token.line);
        } else if (c == QLatin1Char('>')) {
            token.end = i + 1;
            if (token.kind == Kind::kStartTag && At(i - 1) == QLatin1Char('/'))
                token.kind = Kind::kEmptyTag;
            return true;
        }
    }
}

// Up to the '>' outside quotes, brackets and comments of the internal subset.
// Outside its quoted literals, comments and processing instructions a
// document type holds names, key words and punctuation: Qt's DOM reader
// refuses a control character anywhere there, which the stream reader takes
// in names, and takes fewer characters beyond ASCII in names. The DOM reader
// builds a node of the document type's own, and one for each of its
// comments, processing instructions and notations.
bool CefXmlScanner::ScanDocumentType(Token& token)
{
    token.nodes = 1;
    QChar quote;
    int brackets = 0;
    bool inAttributeList = false;
    int declared = 0;
    int defaults = 0;
    for (qint64 i = token.start + 9;; ++i) {
        if (i >= Available() && !Pull(token))
            return false;
        QChar const c = At(i);
        if (inAttributeList && quote.isNull() && !CountDeclaration(token, i, declared, defaults))
            return false;
        if (!quote.isNull()) {
            quote = c == quote ? QChar() : quote;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('[') || c == QLatin1Char(']')) {
            brackets += c == QLatin1Char('[') ? 1 : -1;
        } else if (c == QLatin1Char('>') && brackets <= 0) {
            token.end = i + 1;
            return true;
        } else if (c == QLatin1Char('>')) {
            inAttributeList = false;
        } else if (c == QLatin1Char('<') && brackets > 0) {
            inAttributeList = StartsWith(i, QLatin1String("<!ATTLIST"));
            if (!CountSubsetNode(token, i) || !SkipSubsetMarkup(token, i))
                return false;
        } else if (IsControl(c)) {
            return Refuse(QStringLiteral("the document type holds a control character"),
                          token.line + LineBreaks(Text(token.start, i)));
        } else if (c.unicode() >= 0x80) {
            token.namesBeyondAscii = true;
        }
    }
}

// Counts the node of the markup of the internal subset at the offset, if it
// gives the DOM one; a document type of more comments, processing
// instructions and notations than a fixture may hold nodes is refused while
// the scanner is still inside it.
bool CefXmlScanner::CountSubsetNode(Token& token, qint64 offset)
{
    bool const node = StartsWith(offset, QLatin1String("<!--")) || StartsWith(offset, QLatin1String("<?"))
        || StartsWith(offset, QLatin1String("<!NOTATION"));
    token.nodes += node ? 1 : 0;
    if (SubsetNodes(token) <= CefXmlLoader::kMaxFixtureNodes)
        return true;
    return Refuse(QStringLiteral("the document type holds more than %1 comments, processing instructions "
                                 "and notations")
                      .arg(CefXmlLoader::kMaxFixtureNodes),
                  token.line + LineBreaks(Text(token.start, offset)));
}

int CefXmlScanner::SubsetNodes(Token const& documentType)
{
    // Its own node is the first.
    return documentType.nodes - 1;
}

// Counts the attribute an attribute-list declaration declares at the offset,
// by its default: a quoted value, "#REQUIRED" or "#IMPLIED". Each costs Qt's
// stream reader a comparison with every one declared before it, and each
// with a value is added to every tag it names.
bool CefXmlScanner::CountDeclaration(Token const& token, qint64 offset, int& declared, int& defaults)
{
    QChar const c = At(offset);
    bool const withDefault = c == QLatin1Char('"') || c == QLatin1Char('\'');
    bool const withoutDefault = c == QLatin1Char('#') && !StartsWith(offset, QLatin1String("#FIXED"));
    declared += withDefault || withoutDefault ? 1 : 0;
    defaults += withDefault ? 1 : 0;
    QString reason;
    if (declared > CefXmlLoader::kMaxDeclaredAttributes)
        reason = QStringLiteral("the document type declares more than %1 attributes")
                     .arg(CefXmlLoader::kMaxDeclaredAttributes);
    else if (defaults > CefXmlLoader::kMaxDeclaredDefaults)
        reason = QStringLiteral("the document type declares more than %1 attributes with a default value")
                     .arg(CefXmlLoader::kMaxDeclaredDefaults);
    return reason.isEmpty() || Refuse(reason, token.line + LineBreaks(Text(token.start, offset)));
}

// Passes over a comment or a processing instruction of the internal subset
// starting at the offset, leaving it at the markup's last character.
bool CefXmlScanner::SkipSubsetMarkup(Token const& token, qint64& offset)
{
    bool const comment = StartsWith(offset, QLatin1String("<!--"));
    if (!comment && !StartsWith(offset, QLatin1String("<?")))
        return true;
    Token markup = token;
    if (!Find(markup, comment ? QLatin1String("-->") : QLatin1String("?>"), offset + (comment ? 4 : 2)))
        return false;
    NoteMarkup(offset, markup.end);
    offset = markup.end - 1;
    return true;
}

void CefXmlScanner::NoteMarkup(qint64 start, qint64 end)
{
    if (end - start >= kLongMarkupCharacters)
        mLongMarkup.push_back({start, end});
}

bool CefXmlScanner::TooLong(Token const& token)
{
    return Refuse(QStringLiteral("%1 is longer than %2 MiB")
                      .arg(KindName(token.kind))
                      .arg(CefXmlLoader::kMaxFixtureCharacters / kMiB),
                  token.line);
}

// Sets the token's nodes; a single token that gives more than a fixture may
// hold is refused, since Qt's DOM reader may build it whole.
bool CefXmlScanner::WithinNodeBound(Token& token)
{
    QStringView const text = Text(token);
    switch (token.kind) {
    // A tag's attributes and a document type's nodes are bounded as they are scanned.
    case Kind::kStartTag:
    case Kind::kEmptyTag:
    case Kind::kEndTag:
    case Kind::kDocumentType: return true;
    case Kind::kText:
        token.nodes = std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }) ? 0
                                                                                                 : 1
                + int(std::min<qint64>(std::count(text.begin(), text.end(), QChar(QLatin1Char('&'))),
                                       CefXmlLoader::kMaxFixtureNodes));
        break;
    default: token.nodes = 1; break;
    }
    if (token.nodes <= CefXmlLoader::kMaxFixtureNodes)
        return true;
    // Only text holds more.
    return Refuse(QStringLiteral("text holds more than %1 references").arg(CefXmlLoader::kMaxFixtureNodes),
                  token.line);
}

void CefXmlScanner::DropUnkept()
{
    qint64 const keep = mKeep >= 0 ? std::min(mKeep, mPosition) : mPosition;
    if (keep - mBase < kDropCharacters)
        return;
    // A new string: a long token's capacity goes with it.
    mText = mText.mid(int(keep - mBase));
    mBase = keep;
    auto const kept = std::find_if(
        mLongMarkup.begin(), mLongMarkup.end(), [keep](Span const& span) { return span.start >= keep; });
    mLongMarkup.erase(mLongMarkup.begin(), kept);
}

void CefXmlScanner::CountLines(qint64 to)
{
    if (to <= mLinesCounted)
        return;
    QStringView const text = Text(mLinesCounted, to);
    mLine += LineBreaks(text, mLastCounted);
    mLastCounted = text.back();
    mLinesCounted = to;
}

// Counted here: Qt's own count copies the text, and ends the program when
// that copy finds no memory.
int CefXmlScanner::LineBreaks(QStringView text, QChar before)
{
    int breaks = 0;
    for (QChar const c : text) {
        breaks += c == QLatin1Char('\r') || (c == QLatin1Char('\n') && before != QLatin1Char('\r')) ? 1 : 0;
        before = c;
    }
    return breaks;
}

bool CefXmlScanner::Refuse(QString const& reason, int line)
{
    mError = line > 0 ? reason + QStringLiteral(" at line %1").arg(line) : reason;
    return false;
}

} // namespace lxe
