#pragma once

// lxe::CefXmlPieces judges the pieces of a CEF document the way the DOM read
// of the whole document did: Qt's stream reader first, which is quick, and
// where that refuses, Qt's DOM reader, which takes more (undeclared entities,
// attributes given twice, character references to control characters, names
// with two colons, attributes without space between them); Qt's DOM reader
// also judges every piece with a name beyond ASCII, where it takes less.

#include "KSFixtureLib/CefXmlLoader.h"
#include "KSFixtureLib/CefXmlScanner.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace lxe {

class CefXmlPieces {
public:
    // What the DOM makes of text among the root's children.
    enum class Node { kNone, kText, kOther };
    // Called after every slice's worth of a piece judged, to report
    // progress; it may throw to end the judgement.
    using Step = std::function<void()>;

    // Who hears of a judgement's work as it goes.
    struct Watch {
        Step step;
        CefJudged judged;
    };

    // Text of the document for Qt's readers to judge.
    struct Piece {
        QStringView text;
        // The text's offset in the document and its first line.
        qint64 start = 0;
        int line = 1;
        // Around the text, what the DOM reader needs to read it as it read it
        // in the document.
        QStringView before;
        QStringView closing;
        // The long comments, processing instructions and CDATA sections in
        // the text, by their offsets in the document (CefXmlScanner::LongMarkup).
        std::vector<CefXmlScanner::Span> longMarkup;
        // The length of the XML declaration the text starts with, which
        // JudgeDeclaration judges; 0 when there is none.
        qint64 declaration = 0;
        // Names the stream reader does not report (a document type's) hold
        // characters beyond ASCII: the DOM reader judges the piece.
        bool namesBeyondAscii = false;
    };

    static bool IsStartTag(CefXmlScanner::Token const& token);
    // The white space of XML, which Qt's readers take between names and around '='.
    static bool IsXmlSpace(QChar c);
    // The line of the first entity declaration in a document type, or 0.
    static int EntityDeclarationLine(CefXmlScanner::Token const& documentType, QStringView text);

    // Empty when the DOM reader takes the piece, else its reason with the line.
    static QString Judge(Piece const& piece, Watch const& watch = {});
    // The DOM reader's verdict alone on the parts' text, given to it in
    // slices with progress after each.
    static QString JudgeByDom(std::vector<QStringView> parts, int line, Watch const& watch = {});
    // A run of the root's children, after a child of the given kind: the DOM
    // reader takes "]]>" at the start of text only after some kinds.
    static QString JudgeContent(Piece piece, CefXmlScanner::Kind after, Watch const& watch = {});
    // A run of tokens after the root element.
    static QString JudgeEpilog(Piece piece, Watch const& watch = {});
    // The stream reader takes an XML declaration that gives a pseudo-attribute
    // twice: the DOM reader judges it. Empty for any other token.
    static QString JudgeDeclaration(CefXmlScanner::Token const& token, QStringView text,
                                    Watch const& watch = {});
    // A processing instruction named "xml".
    static bool IsDeclaration(CefXmlScanner::Token const& token, QStringView text);

    // The node a child of the root that is not an element gives the DOM:
    // none for white space only text (QChar::isSpace), as Qt's DOM reader
    // drops it.
    static Node NodeOf(CefXmlScanner::Token const& token, QStringView text);
};

} // namespace lxe
