#pragma once

// lxe::CefXmlScanner splits the decoded text of a CEF file into XML tokens
// (tags, text, comments, CDATA sections, processing instructions, the document
// type) without judging them: the CEF readers let Qt's readers judge the
// document piece by piece. It keeps only the text a caller still
// needs, refuses a token longer than a fixture may be or one that would give
// the DOM more nodes than a fixture may hold, and reads to the end of an
// element while bounding its depth, length and nodes, so a file of
// any shape costs about one fixture's text and tree. It notes where the long
// comments, processing instructions and CDATA sections are, which Qt's
// stream reader is not given whole (CefXmlPieces).

#include "KSFixtureLib/CefXmlFeed.h"
#include "KSFixtureLib/CefXmlLoader.h"

#include <QString>
#include <QStringView>

#include <vector>

class QIODevice;

namespace lxe {

class CefXmlScanner {
public:
    enum class Kind {
        kEnd,
        kText,
        kStartTag,
        kEmptyTag,
        kEndTag,
        kComment,
        kCData,
        kInstruction,
        kDocumentType,
        kDeclaration
    };

    struct Token {
        Kind kind = Kind::kEnd;
        // Offsets in the decoded text, in UTF-16 units.
        qint64 start = 0;
        qint64 end = 0;
        int line = 1;
        // What the token costs Qt's DOM reader: its node, a tag's attributes,
        // a text's references and the comments, processing instructions and
        // notations of a document type; white space only text gives none.
        int nodes = 0;
        // A document type whose names hold characters beyond ASCII, where
        // Qt's DOM reader takes fewer than the stream reader.
        bool namesBeyondAscii = false;
    };

    // Offsets in the decoded text, in UTF-16 units.
    struct Span {
        qint64 start = 0;
        qint64 end = 0;
    };

    // Qt's stream reader reads an unfinished comment, processing instruction
    // or CDATA section again from its start whenever it is given more text:
    // those this long are noted, in the document type's internal subset too.
    static constexpr qint64 kLongMarkupCharacters = 64 * 1024;

    // The device must be open for reading, at the document's start. The
    // progress is told after every chunk read, whatever the text holds; it
    // may throw to end the scan.
    explicit CefXmlScanner(QIODevice& device, CefProgress progress = {});

    // The next token; kEnd at the end of the file and on a refusal.
    Token Next();
    // The reason of the refusal with its line; empty while there is none.
    QString const& Error() const { return mError; }
    qint64 BytesRead() const { return mFeed.BytesRead(); }
    // Tells the progress how far the scan got.
    void ReportProgress() const;

    // Text stays until the next token is read, unless kept from an offset on.
    QStringView Text(qint64 start, qint64 end) const;
    QStringView Text(Token const& token) const { return Text(token.start, token.end); }
    // The line breaks in the text, as Qt's readers count them: a CR, a LF
    // and a CR LF each end a line. The character before the text tells
    // whether a LF at its start ends a line of its own.
    static int LineBreaks(QStringView text, QChar before = QChar());
    // The element name of a tag.
    QStringView Name(Token const& tag) const;
    void Keep(qint64 start) { mKeep = start; }
    void Release() { mKeep = -1; }
    // The long markup noted within the text from start to end, in order.
    std::vector<Span> LongMarkup(qint64 start, qint64 end) const;

    // Reads from a start tag at the given depth to its end tag and keeps the
    // element's text from its start on, unless it is kept from further back;
    // the element is the whole of it, with all its nodes. False when it is
    // refused.
    bool ReadElement(Token const& startTag, int depth, Token& element);
    // Refuses when the nodes of a piece that Qt's DOM reader may build whole
    // exceed what a fixture may hold.
    bool CountNodes(qint64& nodes, Token const& token, QString const& what);
    // The comments, processing instructions and notations of a document type.
    static int SubsetNodes(Token const& documentType);

private:
    qint64 Available() const { return mBase + mText.size(); }
    QChar At(qint64 offset) const { return mText.at(int(offset - mBase)); }
    bool StartsWith(qint64 offset, QLatin1String text);
    bool Pull(Token const& token);
    bool Find(Token& token, QLatin1String terminator, qint64 from);
    bool ScanTag(Token& token);
    bool ScanDocumentType(Token& token);
    bool CountDeclaration(Token const& token, qint64 offset, int& declared, int& defaults);
    bool SkipSubsetMarkup(Token const& token, qint64& offset);
    bool CountSubsetNode(Token& token, qint64 offset);
    void NoteMarkup(qint64 start, qint64 end);
    bool TooLong(Token const& token);
    bool WithinNodeBound(Token& token);
    void DropUnkept();
    void CountLines(qint64 to);
    bool Refuse(QString const& reason, int line);

    CefXmlFeed mFeed;
    CefProgress mProgress;
    qint64 mTotal;
    // The decoded text from offset mBase on.
    QString mText;
    qint64 mBase = 0;
    qint64 mPosition = 0;
    qint64 mKeep = -1;
    int mLine = 1;
    qint64 mLinesCounted = 0;
    QChar mLastCounted;
    // In document order, none before mBase.
    std::vector<Span> mLongMarkup;
    bool mEndOfFile = false;
    QString mError;
};

} // namespace lxe
