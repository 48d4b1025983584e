#include "KSFixtureLib/CefXmlLoader.h"

#include "KSFixtureLib/CefXmlFeed.h"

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

QString AtLine(QXmlStreamReader const& reader)
{
    return QStringLiteral(" at line %1").arg(reader.lineNumber());
}

QString TooLarge(qint64 limit)
{
    return QStringLiteral("the file is larger than %1 MiB").arg(limit / (1024 * 1024));
}

bool DeclaresEntities(QXmlStreamReader const& reader)
{
    return !reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1String("<!ENTITY"));
}

// What Check looks at while the document streams past.
class DocumentWalk {
public:
    explicit DocumentWalk(QXmlStreamReader& reader) : mReader(reader) {}

    bool RootClosed() const { return mRootClosed; }

    // Empty while the token is acceptable, else the reason.
    QString Look(QXmlStreamReader::TokenType token)
    {
        switch (token) {
        case QXmlStreamReader::DTD:
            return DeclaresEntities(mReader) ? QStringLiteral("entity declarations are not accepted") : QString();
        case QXmlStreamReader::StartElement: return Enter();
        case QXmlStreamReader::EndElement: return Leave();
        default: return QString();
        }
    }

private:
    QString Enter()
    {
        if (++mDepth > CefXmlLoader::kMaxDepth)
            return QStringLiteral("elements are nested deeper than %1 levels").arg(CefXmlLoader::kMaxDepth);
        if (mDepth == 2 && mReader.qualifiedName() == QLatin1String("Fixture"))
            mFixtureStart = mReader.characterOffset();
        return QString();
    }

    QString Leave()
    {
        mRootClosed = mDepth == 1;
        if (mDepth-- == 2 && mFixtureStart >= 0) {
            qint64 const length = mReader.characterOffset() - mFixtureStart;
            mFixtureStart = -1;
            if (length > CefXmlLoader::kMaxFixtureCharacters)
                return QStringLiteral("a Fixture element is larger than %1 MiB")
                    .arg(CefXmlLoader::kMaxFixtureCharacters / (1024 * 1024));
        }
        return QString();
    }

    QXmlStreamReader& mReader;
    int mDepth = 0;
    qint64 mFixtureStart = -1;
    bool mRootClosed = false;
};

QString BadlyEncoded(CefXmlFeed& feed)
{
    return QStringLiteral("the text is not valid %1 at line %2").arg(feed.CodecName()).arg(feed.BadlyEncodedLine());
}

} // namespace

QTextCodec* CefXmlLoader::DocumentCodec(QByteArray const& prolog)
{
    QXmlStreamReader reader(prolog);
    QString encoding;
    if (reader.readNext() == QXmlStreamReader::StartDocument)
        encoding = reader.documentEncoding().toString();
    if (!encoding.isEmpty())
        return QTextCodec::codecForName(encoding.toLatin1());
    return QTextCodec::codecForUtfText(prolog, QTextCodec::codecForMib(106));
}

QString CefXmlLoader::ReaderError(QXmlStreamReader const& reader)
{
    QString text = reader.errorString();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text + AtLine(reader);
}

bool CefXmlLoader::Check(QIODevice& device, QString* error, CefProgress const& progress)
{
    qint64 const total = device.isSequential() ? 0 : device.size();
    if (total > kMaxFileBytes)
        return Refuse(error, TooLarge(kMaxFileBytes));
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    CefXmlFeed feed(device, reader);
    if (!feed.HasCodec())
        return Refuse(error, QStringLiteral("the encoding the file names is not known"));
    DocumentWalk walk(reader);
    qint64 reported = 0;
    for (QXmlStreamReader::TokenType token = feed.ReadToken(); token != QXmlStreamReader::Invalid;
         token = feed.ReadToken()) {
        if (feed.BadlyEncoded())
            return Refuse(error, BadlyEncoded(feed));
        QString const reason = walk.Look(token);
        if (!reason.isEmpty())
            return Refuse(error, reason + AtLine(reader));
        if (device.pos() > kMaxFileBytes)
            return Refuse(error, TooLarge(kMaxFileBytes));
        if (progress && device.pos() - reported >= kProgressStep) {
            reported = device.pos();
            progress(reported, total);
        }
    }
    if (feed.BadlyEncoded())
        return Refuse(error, BadlyEncoded(feed));
    // Fed piece by piece, the reader cannot know that the file ended after the root element.
    if (walk.RootClosed() && feed.AtEndOfFile())
        return true;
    return Refuse(error, ReaderError(reader));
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
