#include "KSFixtureLib/CefXmlLoader.h"

#include "KSFixtureLib/CefXmlFeed.h"
#include "KSFixtureLib/CefXmlPieces.h"
#include "KSFixtureLib/CefXmlScanner.h"

#include <QBuffer>
#include <QIODevice>
#include <QTextCodec>

#include <algorithm>

namespace lxe {

namespace {

// What one stream reader judges at a time among the root's children and
// after the root: a run of small pieces is not read by a reader of its own
// each. A run the stream reader refuses goes to the DOM reader whole: its
// nodes stay well below a fixture's.
constexpr qint64 kRunCharacters = 1024 * 1024;
constexpr qint64 kRunNodes = 64 * 1024;

bool Refuse(QString* error, QString const& reason)
{
    if (error)
        *error = reason;
    return false;
}

// The encoding a file's first bytes show, as Qt's DOM reader takes it: a
// byte order mark, else the byte pattern of a '<' in UTF-32 or UTF-16, else UTF-8.
char const* InitialEncoding(QByteArray const& start)
{
    if (start.startsWith(QByteArray("\0\0\xfe\xff", 4)) || start.startsWith(QByteArray("\xff\xfe\0\0", 4)))
        return "UTF-32";
    if (start.startsWith(QByteArray("<\0\0\0", 4)))
        return "UTF-32LE";
    if (start.startsWith(QByteArray("\0\0\0<", 4)))
        return "UTF-32BE";
    if (start.startsWith("\xfe\xff") || start.startsWith("\xff\xfe"))
        return "UTF-16";
    if (start.startsWith(QByteArray("<\0", 2)))
        return "UTF-16LE";
    if (start.startsWith(QByteArray("\0<", 2)))
        return "UTF-16BE";
    return "UTF-8";
}

// The encoding an XML declaration at the start of the text names, read as
// Qt's DOM reader reads it, whether or not the declaration is well-formed:
// the first quoted value after "encoding" before the first '>'.
QString DeclaredEncoding(QString const& text)
{
    if (!text.startsWith(QLatin1String("<?xml")))
        return QString();
    int const end = text.indexOf(QLatin1Char('>'));
    int const name = text.indexOf(QLatin1String("encoding"));
    if (end < 0 || name < 0 || name >= end)
        return QString();
    auto const isQuote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
    int const open = int(std::find_if(text.begin() + name, text.begin() + end, isQuote) - text.begin());
    if (open >= end)
        return QString();
    int const close = int(std::find_if(text.begin() + open + 1, text.begin() + end, isQuote) - text.begin());
    return text.mid(open + 1, close - open - 1);
}

QString TooLarge(qint64 limit)
{
    return QStringLiteral("the file is larger than %1 MiB").arg(limit / (1024 * 1024));
}

using Kind = CefXmlScanner::Kind;
using Token = CefXmlScanner::Token;

// Walks the whole document once: the scanner bounds every token and every
// child of the root, and Qt's readers judge each piece (CefXmlPieces): the
// text up to the root's start tag, then runs of the root's children and of
// what follows the root.
class DocumentCheck {
public:
    DocumentCheck(CefXmlScanner& scanner, CefJudged const& judged) : mScanner(scanner)
    {
        mWatch.step = [this] { mScanner.ReportProgress(); };
        mWatch.judged = judged;
    }

    // Empty when the document is acceptable, else the reason.
    QString Run()
    {
        Token root;
        QString reason = Prolog(root);
        if (reason.isEmpty() && root.kind == Kind::kStartTag)
            reason = Children();
        return reason.isEmpty() ? Epilog() : reason;
    }

private:
    // Tokens that one reader judges together, as the file has them.
    struct TokenRun {
        Token first;
        qint64 end = 0;
        qint64 nodes = 0;
        // The kind of the token before the run, and of the run's last one.
        Kind after = Kind::kStartTag;
        Kind last = Kind::kStartTag;
        bool afterRoot = false;
    };

    // Everything up to the root's start tag, judged with it.
    QString Prolog(Token& root)
    {
        mScanner.Keep(0);
        QString const what = QStringLiteral("the text up to the root element");
        qint64 nodes = 0;
        qint64 declaration = 0;
        bool namesBeyondAscii = false;
        for (root = mScanner.Next(); !CefXmlPieces::IsStartTag(root); root = mScanner.Next()) {
            if (root.kind == Kind::kEnd)
                return Failed(QStringLiteral("the file holds no element"), root.line);
            bool const isDeclaration =
                root.start == 0 && CefXmlPieces::IsDeclaration(root, mScanner.Text(root));
            if (isDeclaration)
                declaration = root.end;
            QString const reason = PrologToken(root, isDeclaration, nodes, what);
            if (!reason.isEmpty())
                return reason;
            namesBeyondAscii = namesBeyondAscii || root.namesBeyondAscii;
        }
        mRootName = mScanner.Name(root).toString();
        QString const closing =
            root.kind == Kind::kStartTag ? QStringLiteral("</%1>").arg(mRootName) : QString();
        // The prolog starts the document, whatever line the root is on.
        CefXmlPieces::Piece piece = PieceOf(0, root.end, 1);
        piece.closing = closing;
        piece.declaration = declaration;
        piece.namesBeyondAscii = namesBeyondAscii;
        QString const reason = CefXmlPieces::Judge(piece, mWatch);
        mScanner.Release();
        return reason;
    }

    // What a prolog may hold many of counts toward its bound: comments and
    // processing instructions, also those and the notations of the document
    // type. The declaration, the document type and the root's tag are one
    // each, the tag's attributes bounded by a tag's.
    QString PrologToken(Token const& token, bool isDeclaration, qint64& nodes, QString const& what)
    {
        Token counted = token;
        if (token.kind == Kind::kDocumentType)
            counted.nodes = CefXmlScanner::SubsetNodes(token);
        else if (isDeclaration)
            counted.nodes = 0;
        if (!mScanner.CountNodes(nodes, counted, what))
            return mScanner.Error();
        QString const declaration = CefXmlPieces::JudgeDeclaration(token, mScanner.Text(token), mWatch);
        if (!declaration.isEmpty())
            return declaration;
        int const entities = token.kind == Kind::kDocumentType
            ? CefXmlPieces::EntityDeclarationLine(token, mScanner.Text(token))
            : 0;
        if (entities > 0)
            return QStringLiteral("entity declarations are not accepted at line %1").arg(entities);
        if (token.end > CefXmlLoader::kMaxFixtureCharacters)
            return QStringLiteral("the text before the root element is larger than %1 MiB")
                .arg(CefXmlLoader::kMaxFixtureCharacters / (1024 * 1024));
        return QString();
    }

    QString Children()
    {
        TokenRun run;
        for (;;) {
            Token const token = mScanner.Next();
            // What the run holds comes first in the file.
            if (token.kind == Kind::kEnd) {
                QString const reason = JudgeRun(run);
                return reason.isEmpty()
                    ? Failed(QStringLiteral("the file ends inside the root element"), token.line)
                    : reason;
            }
            if (token.kind == Kind::kEndTag) {
                QString const reason = JudgeRun(run);
                return reason.isEmpty() ? RootEnd(token) : reason;
            }
            if (run.first.kind == Kind::kEnd)
                mScanner.Keep(token.start);
            Token child = token;
            if (CefXmlPieces::IsStartTag(token) && !mScanner.ReadElement(token, 2, child))
                return mScanner.Error();
            // A child element ends with its end tag.
            child.kind = child.kind == Kind::kStartTag ? Kind::kEndTag : child.kind;
            QString const reason = AddToRun(run, child);
            if (!reason.isEmpty())
                return reason;
        }
    }

    QString RootEnd(Token const& token) const
    {
        if (mScanner.Name(token) != mRootName)
            return QStringLiteral("the end tag does not match the root element at line %1").arg(token.line);
        QStringView const rest = mScanner.Text(token).mid(2 + mRootName.size()).chopped(1);
        if (!std::all_of(rest.begin(), rest.end(), CefXmlPieces::IsXmlSpace))
            return QStringLiteral("the end tag of the root element holds more than its name at line %1")
                .arg(token.line);
        return QString();
    }

    // After the root: white space, comments and processing instructions.
    QString Epilog()
    {
        TokenRun run;
        run.afterRoot = true;
        for (Token token = mScanner.Next(); token.kind != Kind::kEnd; token = mScanner.Next()) {
            if (run.first.kind == Kind::kEnd)
                mScanner.Keep(token.start);
            QString const reason = AddToRun(run, token);
            if (!reason.isEmpty())
                return reason;
        }
        QString const reason = JudgeRun(run);
        return reason.isEmpty() ? mScanner.Error() : reason;
    }

    // The run is judged before the piece when the piece would take its nodes
    // over the bound, and with it when it reaches its length.
    QString AddToRun(TokenRun& run, Token const& piece)
    {
        QString reason;
        if (run.first.kind != Kind::kEnd && run.nodes + piece.nodes > kRunNodes) {
            reason = JudgeRun(run);
            mScanner.Keep(piece.start);
        }
        if (run.first.kind == Kind::kEnd)
            run.first = piece;
        run.end = piece.end;
        run.nodes += piece.nodes;
        run.last = piece.kind;
        if (reason.isEmpty() && run.end - run.first.start >= kRunCharacters)
            reason = JudgeRun(run);
        return reason;
    }

    // Judges the run, if any, and starts the next one after it.
    QString JudgeRun(TokenRun& run)
    {
        if (run.first.kind == Kind::kEnd)
            return QString();
        CefXmlPieces::Piece const piece = PieceOf(run.first.start, run.end, run.first.line);
        QString const reason = run.afterRoot ? CefXmlPieces::JudgeEpilog(piece, mWatch)
                                             : CefXmlPieces::JudgeContent(piece, run.after, mWatch);
        mScanner.Release();
        TokenRun next;
        next.after = run.last;
        next.afterRoot = run.afterRoot;
        run = next;
        return reason;
    }

    CefXmlPieces::Piece PieceOf(qint64 start, qint64 end, int line) const
    {
        CefXmlPieces::Piece piece;
        piece.text = mScanner.Text(start, end);
        piece.start = start;
        piece.line = line;
        piece.longMarkup = mScanner.LongMarkup(start, end);
        return piece;
    }

    QString Failed(QString const& plain, int line) const
    {
        return mScanner.Error().isEmpty() ? plain + QStringLiteral(" at line %1").arg(line)
                                          : mScanner.Error();
    }

    CefXmlScanner& mScanner;
    // Long pieces are judged in slices, each followed by a progress report.
    CefXmlPieces::Watch mWatch;
    QString mRootName;
};

} // namespace

QTextCodec* CefXmlLoader::DocumentCodec(QIODevice& device)
{
    QByteArray const prolog = device.peek(kPrologBytes);
    QTextCodec* const initial = QTextCodec::codecForName(InitialEncoding(prolog));
    QString const encoding = DeclaredEncoding(initial->toUnicode(prolog));
    QTextCodec* const declared = encoding.isEmpty() ? nullptr : QTextCodec::codecForName(encoding.toLatin1());
    return declared ? declared : initial;
}

bool CefXmlLoader::Check(QIODevice& device, QString* error, CefProgress const& progress,
                         CefJudged const& judged)
{
    qint64 const total = device.isSequential() ? 0 : device.size();
    if (total > kMaxFileBytes)
        return Refuse(error, TooLarge(kMaxFileBytes));
    CefXmlScanner scanner(device, progress);
    QString const reason = DocumentCheck(scanner, judged).Run();
    return reason.isEmpty() || Refuse(error, reason);
}

bool CefXmlLoader::Load(QIODevice& device, QDomDocument& document, QString* error)
{
    if (!device.isSequential() && device.size() > kMaxDomBytes)
        return Refuse(error, TooLarge(kMaxDomBytes));
    // Step by step: read(kMaxDomBytes + 1) would size its array to the bound first.
    QByteArray bytes;
    if (!device.isSequential())
        bytes.reserve(int(std::max<qint64>(device.size() - device.pos(), 0)));
    while (bytes.size() <= kMaxDomBytes) {
        QByteArray const chunk =
            device.read(std::min<qint64>(CefXmlFeed::kChunkBytes, kMaxDomBytes + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    return Load(bytes, document, error);
}

bool CefXmlLoader::Load(QByteArray const& bytes, QDomDocument& document, QString* error)
{
    document = QDomDocument();
    if (bytes.size() > kMaxDomBytes)
        return Refuse(error, TooLarge(kMaxDomBytes));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (!Check(buffer, error))
        return false;
    QString message;
    if (!document.setContent(bytes, &message)) {
        document = QDomDocument();
        return Refuse(error, message);
    }
    return true;
}

} // namespace lxe
