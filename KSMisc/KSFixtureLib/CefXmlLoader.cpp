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

// What one stream reader judges at a time after the root element: a run of
// instructions is not read by a reader of its own each.
constexpr qint64 kEpilogRunCharacters = 1024 * 1024;
constexpr int kEpilogRunTokens = 64 * 1024;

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

// Walks the whole document once: the scanner bounds every token and every
// child of the root, and Qt's readers judge each piece (CefXmlPieces).
class DocumentCheck {
public:
    explicit DocumentCheck(CefXmlScanner& scanner) : mScanner(scanner) {}

    // Empty when the document is acceptable, else the reason.
    QString Run()
    {
        CefXmlScanner::Token root;
        QString reason = Prolog(root);
        if (reason.isEmpty() && root.kind == CefXmlScanner::Kind::kStartTag)
            reason = Children();
        return reason.isEmpty() ? Epilog() : reason;
    }

private:
    // Everything up to the root's start tag, judged with it.
    QString Prolog(CefXmlScanner::Token& root)
    {
        mScanner.Keep(0);
        QString const what = QStringLiteral("the text up to the root element");
        qint64 nodes = 0;
        for (root = mScanner.Next(); !CefXmlPieces::IsStartTag(root); root = mScanner.Next()) {
            if (root.kind == CefXmlScanner::Kind::kEnd)
                return Failed(QStringLiteral("the file holds no element"), root.line);
            if (!mScanner.CountNodes(nodes, root, what))
                return mScanner.Error();
            QString const declaration = CefXmlPieces::JudgeDeclaration(root, mScanner.Text(root));
            if (!declaration.isEmpty())
                return declaration;
            int const entities = root.kind == CefXmlScanner::Kind::kDocumentType
                ? CefXmlPieces::EntityDeclarationLine(root, mScanner.Text(root))
                : 0;
            if (entities > 0)
                return QStringLiteral("entity declarations are not accepted at line %1").arg(entities);
            if (root.end > CefXmlLoader::kMaxFixtureCharacters)
                return QStringLiteral("the text before the root element is larger than %1 MiB")
                    .arg(CefXmlLoader::kMaxFixtureCharacters / (1024 * 1024));
        }
        if (!mScanner.CountNodes(nodes, root, what))
            return mScanner.Error();
        mRootName = mScanner.Name(root).toString();
        QString const closing =
            root.kind == CefXmlScanner::Kind::kStartTag ? QStringLiteral("</%1>").arg(mRootName) : QString();
        QString const reason = CefXmlPieces::Judge(mScanner.Text(0, root.end), 1, closing, mStep);
        mScanner.Release();
        return reason;
    }

    QString Children()
    {
        for (CefXmlScanner::Kind after = CefXmlScanner::Kind::kStartTag;;) {
            CefXmlScanner::Token const token = mScanner.Next();
            switch (token.kind) {
            case CefXmlScanner::Kind::kEnd:
                return Failed(QStringLiteral("the file ends inside the root element"), token.line);
            case CefXmlScanner::Kind::kEndTag: return RootEnd(token);
            case CefXmlScanner::Kind::kStartTag:
            case CefXmlScanner::Kind::kEmptyTag: {
                CefXmlScanner::Token end;
                if (!mScanner.ReadElement(token, 2, end))
                    return mScanner.Error();
                QString const reason =
                    CefXmlPieces::Judge(mScanner.Text(token.start, end.end), token.line, {}, mStep);
                mScanner.Release();
                if (!reason.isEmpty())
                    return reason;
                break;
            }
            default: {
                QString const reason = CefXmlPieces::JudgeContent(token, mScanner.Text(token), after, mStep);
                if (!reason.isEmpty())
                    return reason;
            }
            }
            // A child element ends with its end tag.
            after = token.kind == CefXmlScanner::Kind::kStartTag ? CefXmlScanner::Kind::kEndTag : token.kind;
        }
    }

    QString RootEnd(CefXmlScanner::Token const& token) const
    {
        if (mScanner.Name(token) != mRootName)
            return QStringLiteral("the end tag does not match the root element at line %1").arg(token.line);
        QStringView const rest = mScanner.Text(token).mid(2 + mRootName.size()).chopped(1);
        if (!std::all_of(rest.begin(), rest.end(), CefXmlPieces::IsXmlSpace))
            return QStringLiteral("the end tag of the root element holds more than its name at line %1")
                .arg(token.line);
        return QString();
    }

    // After the root: white space, comments and processing instructions,
    // judged in runs of tokens as the file has them, a reader per run.
    QString Epilog()
    {
        CefXmlScanner::Token first;
        qint64 end = 0;
        int tokens = 0;
        for (CefXmlScanner::Token token = mScanner.Next(); token.kind != CefXmlScanner::Kind::kEnd;
             token = mScanner.Next()) {
            if (tokens++ == 0) {
                first = token;
                mScanner.Keep(first.start);
            }
            end = token.end;
            if (end - first.start >= kEpilogRunCharacters || tokens >= kEpilogRunTokens) {
                QString const reason = JudgeEpilogRun(first, end);
                if (!reason.isEmpty())
                    return reason;
                tokens = 0;
            }
        }
        QString const reason = tokens > 0 ? JudgeEpilogRun(first, end) : QString();
        return reason.isEmpty() ? mScanner.Error() : reason;
    }

    QString JudgeEpilogRun(CefXmlScanner::Token const& first, qint64 end)
    {
        QString const reason = CefXmlPieces::JudgeEpilog(mScanner.Text(first.start, end), first.line, mStep);
        mScanner.Release();
        return reason;
    }

    QString Failed(QString const& plain, int line) const
    {
        return mScanner.Error().isEmpty() ? plain + QStringLiteral(" at line %1").arg(line)
                                          : mScanner.Error();
    }

    CefXmlScanner& mScanner;
    // Long pieces are judged in slices, each followed by a progress report.
    CefXmlPieces::Step const mStep = [this] { mScanner.ReportProgress(); };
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

bool CefXmlLoader::Check(QIODevice& device, QString* error, CefProgress const& progress)
{
    qint64 const total = device.isSequential() ? 0 : device.size();
    if (total > kMaxFileBytes)
        return Refuse(error, TooLarge(kMaxFileBytes));
    CefXmlScanner scanner(device, progress);
    QString const reason = DocumentCheck(scanner).Run();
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
