#pragma once

// lxe::CefXmlPieces judges the pieces of a CEF document the way the DOM read
// of the whole document did: Qt's stream reader first, which is quick, and
// where that refuses, Qt's DOM reader, which takes more (undeclared entities,
// attributes given twice, character references to control characters, names
// with two colons, attributes without space between them); Qt's DOM reader
// also judges every piece with a name beyond ASCII, where it takes less.

#include "KSFixtureLib/CefXmlScanner.h"

#include <QString>
#include <QStringView>

#include <functional>

namespace lxe {

class CefXmlPieces {
public:
    // What the DOM makes of text among the root's children.
    enum class Node { kNone, kText, kOther };
    // Called between the slices of a long piece, to report progress; it may
    // throw to end the judgement.
    using Step = std::function<void()>;

    static bool IsStartTag(CefXmlScanner::Token const& token);
    // The white space of XML, which Qt's readers take between names and around '='.
    static bool IsXmlSpace(QChar c);
    // The line of the first entity declaration in a document type, or 0.
    static int EntityDeclarationLine(CefXmlScanner::Token const& documentType, QStringView text);

    // Empty when the DOM reader takes the text followed by the closing text,
    // else its reason with the line, the text's first line being the given one.
    static QString Judge(QStringView text, int line, QStringView closing = {}, Step const& step = {});
    // The DOM reader's verdict alone.
    static QString JudgeByDom(QString const& text, int line);
    // A token among the root's children that is not an element, after a
    // token of the given kind: the DOM reader takes "]]>" at the start of
    // text only after some kinds.
    static QString JudgeContent(CefXmlScanner::Token const& token, QStringView text,
                                CefXmlScanner::Kind after, Step const& step = {});
    // The text of one or more tokens after the root element, its first line
    // being the given one.
    static QString JudgeEpilog(QStringView text, int line, Step const& step = {});
    // The stream reader takes an XML declaration that gives a pseudo-attribute
    // twice: the DOM reader judges it. Empty for any other token.
    static QString JudgeDeclaration(CefXmlScanner::Token const& token, QStringView text);

    // The node a child of the root that is not an element gives the DOM:
    // none for white space only text (QChar::isSpace), as Qt's DOM reader
    // drops it.
    static Node NodeOf(CefXmlScanner::Token const& token, QStringView text);
};

} // namespace lxe
