#include "KSFixtureLib/CefXmlPieces.h"

#include <QDomDocument>
#include <QXmlStreamReader>

#include <algorithm>

namespace lxe {

namespace {

using Kind = CefXmlScanner::Kind;

constexpr qsizetype kJudgedCharacters = 1024 * 1024;

QString Joined(QLatin1String before, QStringView text, QLatin1String after = QLatin1String())
{
    QString joined;
    joined.reserve(before.size() + text.size() + after.size());
    joined += before;
    joined.append(text.data(), int(text.size()));
    joined += after;
    return joined;
}

QString Wrapped(QStringView text)
{
    return Joined(QLatin1String("<r>"), text, QLatin1String("</r>"));
}

bool IsAsciiName(QStringView name)
{
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Names the stream reader read: beyond ASCII the DOM reader takes fewer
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

// The DOM reader ends a comment at its first "--".
bool IsPlainComment(QStringView comment)
{
    QStringView const body = comment.mid(4, comment.size() - 7);
    return !body.contains(QLatin1String("--")) && !body.endsWith(QLatin1Char('-'));
}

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

QString CefXmlPieces::Judge(QStringView text, int line, QStringView closing, Step const& step)
{
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    bool asciiNames = true;
    // As bytes, slice by slice: the reader decodes all it is given at once.
    // Given nothing after the end of the document, it would say it ended early.
    auto const read = [&reader, &asciiNames, &step](QStringView slice) {
        if (slice.isEmpty())
            return;
        reader.addData(slice.toUtf8());
        do {
            reader.readNext();
            asciiNames = asciiNames && HasAsciiNames(reader);
        } while (!reader.atEnd());
        if (step)
            step();
    };
    auto const refused = [&reader] {
        return reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError;
    };
    for (qsizetype at = 0; at < text.size() && !refused();) {
        qsizetype length = std::min(kJudgedCharacters, text.size() - at);
        // A surrogate pair stays whole.
        length -= at + length < text.size() && text[at + length - 1].isHighSurrogate() ? 1 : 0;
        read(text.mid(at, length));
        at += length;
    }
    if (!refused())
        read(closing);
    if (!reader.hasError() && asciiNames)
        return QString();
    return JudgeByDom(text.toString() + closing.toString(), line);
}

QString CefXmlPieces::JudgeByDom(QString const& text, int line)
{
    QDomDocument document;
    QString message;
    int errorLine = 0;
    if (document.setContent(text, &message, &errorLine))
        return QString();
    return message + QStringLiteral(" at line %1").arg(line + std::max(errorLine, 1) - 1);
}

QString CefXmlPieces::JudgeDeclaration(CefXmlScanner::Token const& token, QStringView text)
{
    bool const declaration = token.kind == Kind::kInstruction && text.startsWith(QLatin1String("<?xml"))
        && text.size() > 5 && (IsXmlSpace(text[5]) || text[5] == QLatin1Char('?'));
    return declaration ? JudgeByDom(Joined(QLatin1String(), text, QLatin1String("<r/>")), token.line)
                       : QString();
}

QString CefXmlPieces::JudgeContent(CefXmlScanner::Token const& token, QStringView text, Kind after,
                                   Step const& step)
{
    QLatin1String const before = after == Kind::kStartTag ? QLatin1String("<r>")
        : after == Kind::kCData                           ? QLatin1String("<r><![CDATA[]]>")
                                                          : QLatin1String("<r><x/>");
    switch (token.kind) {
    case Kind::kText:
        if (!text.contains(QLatin1Char('&')) && !text.contains(QLatin1String("]]>")))
            return QString();
        break;
    case Kind::kComment:
        if (IsPlainComment(text))
            return QString();
        break;
    case Kind::kCData: return QString();
    default: break;
    }
    return Judge(Joined(before, text, QLatin1String("</r>")), token.line, {}, step);
}

QString CefXmlPieces::JudgeEpilog(QStringView text, int line, Step const& step)
{
    if (std::all_of(text.begin(), text.end(), IsXmlSpace))
        return QString();
    return Judge(Joined(QLatin1String("<r/>"), text), line, {}, step);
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
