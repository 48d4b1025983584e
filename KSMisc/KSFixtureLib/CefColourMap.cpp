/*
 * Keeps a process-wide static map from filter GUID to colour text. The build path works in steps:
 * ProcessDir loads each .cef file in a folder as XML through CefXmlLoader. ProcessDocument takes
 * the first element under the root. ProcessFilterTag stores '#' plus the Color child's text under
 * the filter's Identifier. WriteColourMap saves the map as a qint32 count followed by GUID/text
 * pairs in QDataStream form. ReadColourMap reads that same layout back, and LookupColour turns one
 * entry into a QColor.
 */
#include "KSFixtureLib/CefColourMap.h"

#include "KSFixtureLib/CefXmlLoader.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QSaveFile>

namespace lxe {

std::map<QUuid, QString> CefColourMap::smColourMap;

bool CefColourMap::ReadColourMap(QString const& path)
{
    smColourMap.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    qint32 count = 0;
    in >> count;
    // The loop also stops on a stream error, and the return line then reports failure. A negative
    // count skips the loop entirely and is refused by the count >= 0 test: for example, -1 returns
    // false with the map empty.
    for (; count > 0 && in.status() == QDataStream::Ok; --count) {
        QUuid guid;
        QString colour;
        in >> guid >> colour;
        // A pair cut short by the end of the file is not stored.
        if (in.status() != QDataStream::Ok)
            break;
        // A GUID that appears twice keeps the later colour.
        smColourMap[guid] = colour;
    }
    return in.status() == QDataStream::Ok && count >= 0;
}

bool CefColourMap::LookupColour(QUuid const& guid, QColor& colour)
{
    auto const found = smColourMap.find(guid);
    // Text that QColor cannot parse is treated like a missing entry, so the caller's colour keeps
    // its old value.
    if (found == smColourMap.end() || !QColor::isValidColor(found->second))
        return false;
    colour.setNamedColor(found->second);
    return true;
}

void CefColourMap::ProcessDir(QDir const& dir)
{
    // QDir::NoSort leaves the order to the file system. When two files share a GUID, the one
    // processed later wins, because ProcessFilterTag assigns over the old entry.
    QFileInfoList const files = dir.entryInfoList({QStringLiteral("*.cef")}, QDir::Files, QDir::NoSort);
    qDebug("%d .cef files in dir, processing...", files.size());
    int errors = 0;
    for (QFileInfo const& info : files) {
        qDebug() << "Opening file loc: " << info.absoluteFilePath();
        QFile file(info.absoluteFilePath());
        if (ProcessFile(file)) {
            qDebug() << "Success processing file: " << info.fileName();
        } else {
            qDebug() << "Error processing file: " << info.fileName();
            ++errors;
        }
    }
    qDebug("Processed %d files total, %d errors in processing", files.size(), errors);
}

bool CefColourMap::ProcessFile(QFile& file)
{
    if (!file.exists()) {
        qDebug() << "Error, file does not exist";
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "Error, could not open file read only";
        return false;
    }
    QDomDocument document(QStringLiteral("FilterColour"));
    QString reason;
    bool const loaded = CefXmlLoader::Load(file, document, &reason);
    // The parsed document is already in memory, so the file can be closed before it is processed.
    file.close();
    if (!loaded)
        qDebug() << "Error, the file is refused:" << reason;
    // A document that failed to load is never processed.
    return loaded && ProcessDocument(document);
}

bool CefColourMap::ProcessDocument(QDomDocument const& document)
{
    QDomNode node = document.documentElement().firstChild();
    // Comments and text nodes before the first element are skipped.
    while (!node.isNull() && !node.isElement())
        node = node.nextSibling();
    // A root with no child element counts as success and adds nothing.
    if (node.isNull())
        return true;
    QDomElement const element = node.toElement();
    // Only the first element is examined; its later siblings are ignored.
    return element.tagName() == QLatin1String("Filter") && ProcessFilterTag(element);
}

bool CefColourMap::ProcessFilterTag(QDomElement const& filter)
{
    if (!filter.hasAttribute(QStringLiteral("Identifier")) || !filter.hasAttribute(QStringLiteral("Brand")))
        return false;
    QDomElement const colour = filter.firstChildElement(QStringLiteral("Color"));
    if (colour.isNull())
        return false;
    // Brand is required but not stored. The '#' prefix puts hex text into the form QColor parses
    // in LookupColour.
    smColourMap[QUuid(filter.attribute(QStringLiteral("Identifier")))] = QLatin1Char('#') + colour.text();
    return true;
}

bool CefColourMap::WriteColourMap(QString const& path)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous cache in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out << static_cast<qint32>(smColourMap.size());
    for (auto const& [guid, colour] : smColourMap)
        out << guid << colour;
    // On a stream error commit is never called, and the partly written temporary file is
    // discarded.
    return out.status() == QDataStream::Ok && file.commit();
}

} // namespace lxe
