#include "KSFixtureLib/CefXmlLoader.h"

#include <QIODevice>
#include <QXmlStreamReader>

namespace lxe {

namespace {

bool Refuse(QString* error, QString const& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool CefXmlLoader::Load(QIODevice& device, QDomDocument& document, QString* error)
{
    if (!device.isSequential() && device.size() > kMaxFileBytes)
        return Refuse(error, QStringLiteral("file too large"));
    QByteArray const bytes = device.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return Refuse(error, QStringLiteral("file too large"));
    return Load(bytes, document, error);
}

bool CefXmlLoader::Load(QByteArray const& bytes, QDomDocument& document, QString* error)
{
    if (bytes.size() > kMaxFileBytes)
        return Refuse(error, QStringLiteral("file too large"));
    if (DeclaresEntities(bytes))
        return Refuse(error, QStringLiteral("entity declarations or an unreadable prolog are not accepted"));
    QString message;
    if (!document.setContent(bytes, &message)) {
        document = QDomDocument();
        return Refuse(error, message);
    }
    return true;
}

// Looks only at the prolog: the stream reader hands the document type over as
// one token before the first element, without expanding anything in it. A
// prolog it cannot read is refused too, so nothing unread reaches the DOM.
bool CefXmlLoader::DeclaresEntities(QByteArray const& bytes)
{
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return !reader.entityDeclarations().isEmpty()
                || reader.text().contains(QLatin1String("<!ENTITY"));
        case QXmlStreamReader::StartElement: return false;
        default: break;
        }
    }
    return reader.hasError();
}

} // namespace lxe
