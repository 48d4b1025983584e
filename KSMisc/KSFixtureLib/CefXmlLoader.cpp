#include "KSFixtureLib/CefXmlLoader.h"

#include "KSFixtureLib/CefXmlPieces.h"
#include "KSFixtureLib/CefXmlScanner.h"

#include <QBuffer>
#include <QIODevice>
#include <QTextCodec>
#include <QXmlStreamReader>

namespace lxe {

namespace {

constexpr qint64 kProgressStep = 1024 * 1024;

bool Refuse(QString* error, QString const& reason)
{
    if (error)
        *error = reason;
    return false;
}

QString TooLarge(qint64 limit)
{
    return QStringLiteral("the file is larger than %1 MiB").arg(limit / (1024 * 1024));
}

// Walks the whole document once: the scanner bounds every token and every
// child of the root, and Qt's readers judge each piece (CefXmlPieces).
class DocumentCheck {
public:
    DocumentCheck(CefXmlScanner& scanner, CefProgress const& progress, qint64 total)
        : mScanner(scanner), mProgress(progress), mTotal(total)
    {
    }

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
        for (root = mScanner.Next(); !CefXmlPieces::IsStartTag(root); root = mScanner.Next()) {
            if (root.kind == CefXmlScanner::Kind::kEnd)
                return Failed(QStringLiteral("the file holds no element"), root.line);
            int const entities = root.kind == CefXmlScanner::Kind::kDocumentType
                ? CefXmlPieces::EntityDeclarationLine(root, mScanner.Text(root))
                : 0;
            if (entities > 0)
                return QStringLiteral("entity declarations are not accepted at line %1").arg(entities);
            if (root.end > CefXmlLoader::kMaxFixtureCharacters)
                return QStringLiteral("the text before the root element is larger than %1 MiB")
                    .arg(CefXmlLoader::kMaxFixtureCharacters / (1024 * 1024));
        }
        mRootName = mScanner.Name(root).toString();
        QString const closing =
            root.kind == CefXmlScanner::Kind::kStartTag ? QStringLiteral("</%1>").arg(mRootName) : QString();
        QString const reason = CefXmlPieces::Judge(mScanner.Text(0, root.end), 1, closing);
        mScanner.Release();
        return reason;
    }

    QString Children()
    {
        for (CefXmlScanner::Kind after = CefXmlScanner::Kind::kStartTag;;) {
            CefXmlScanner::Token const token = mScanner.Next();
            Report();
            switch (token.kind) {
            case CefXmlScanner::Kind::kEnd:
                return Failed(QStringLiteral("the file ends inside the root element"), token.line);
            case CefXmlScanner::Kind::kEndTag:
                if (mScanner.Name(token) != mRootName)
                    return QStringLiteral("the end tag does not match the root element at line %1").arg(token.line);
                return QString();
            case CefXmlScanner::Kind::kStartTag:
            case CefXmlScanner::Kind::kEmptyTag: {
                CefXmlScanner::Token end;
                if (!mScanner.ReadElement(token, 2, end))
                    return mScanner.Error();
                QString const reason = CefXmlPieces::Judge(mScanner.Text(token.start, end.end), token.line);
                mScanner.Release();
                if (!reason.isEmpty())
                    return reason;
                break;
            }
            default: {
                QString const reason = CefXmlPieces::JudgeContent(token, mScanner.Text(token), after);
                if (!reason.isEmpty())
                    return reason;
            }
            }
            // A child element ends with its end tag.
            after = token.kind == CefXmlScanner::Kind::kStartTag ? CefXmlScanner::Kind::kEndTag : token.kind;
        }
    }

    // After the root: white space, comments and processing instructions.
    QString Epilog()
    {
        for (CefXmlScanner::Token token = mScanner.Next(); token.kind != CefXmlScanner::Kind::kEnd;
             token = mScanner.Next()) {
            QString const reason = CefXmlPieces::JudgeEpilog(token, mScanner.Text(token));
            if (!reason.isEmpty())
                return reason;
        }
        return mScanner.Error();
    }

    QString Failed(QString const& plain, int line) const
    {
        return mScanner.Error().isEmpty() ? plain + QStringLiteral(" at line %1").arg(line) : mScanner.Error();
    }

    void Report()
    {
        if (mProgress && mScanner.BytesRead() - mReported >= kProgressStep) {
            mReported = mScanner.BytesRead();
            mProgress(mReported, mTotal);
        }
    }

    CefXmlScanner& mScanner;
    CefProgress const& mProgress;
    qint64 mTotal;
    qint64 mReported = 0;
    QString mRootName;
};

} // namespace

QTextCodec* CefXmlLoader::DocumentCodec(QIODevice& device)
{
    QByteArray const prolog = device.peek(kPrologBytes);
    QXmlStreamReader reader(prolog);
    QString encoding;
    if (reader.readNext() == QXmlStreamReader::StartDocument)
        encoding = reader.documentEncoding().toString();
    if (!encoding.isEmpty())
        return QTextCodec::codecForName(encoding.toLatin1());
    return QTextCodec::codecForUtfText(prolog, QTextCodec::codecForMib(106));
}

bool CefXmlLoader::Check(QIODevice& device, QString* error, CefProgress const& progress)
{
    qint64 const total = device.isSequential() ? 0 : device.size();
    if (total > kMaxFileBytes)
        return Refuse(error, TooLarge(kMaxFileBytes));
    CefXmlScanner scanner(device);
    if (!scanner.HasCodec())
        return Refuse(error, QStringLiteral("the encoding the file names is not known"));
    QString const reason = DocumentCheck(scanner, progress, total).Run();
    return reason.isEmpty() || Refuse(error, reason);
}

bool CefXmlLoader::Load(QIODevice& device, QDomDocument& document, QString* error)
{
    if (!device.isSequential() && device.size() > kMaxDomBytes)
        return Refuse(error, TooLarge(kMaxDomBytes));
    QByteArray const bytes = device.read(kMaxDomBytes + 1);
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
