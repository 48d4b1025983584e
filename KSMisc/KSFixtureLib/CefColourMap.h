#pragma once

// lxe::CefColourMap: the process-wide map from CEF filter GUID to colour text.
// The application reads it once from the cache file "KSColourMap.bin" beside
// the executable; the maintenance tool builds it from a folder of filter files
// and writes that cache. Touched on the GUI thread only.

#include <QColor>
#include <QString>
#include <QUuid>

#include <map>

class QDir;
class QDomDocument;
class QDomElement;
class QFile;

namespace lxe {

class CefColourMap {
public:
    static constexpr char const* kCacheFileName = "/KSColourMap.bin";

    // Empties the map and fills it from the cache; false when the file cannot be
    // opened (the map stays empty) or ends before its count says.
    static bool ReadColourMap(QString const& path);
    // False, colour untouched, for a GUID the map lacks or text that is no colour.
    static bool LookupColour(QUuid const& guid, QColor& colour);

    // The builder of the cache, from filter files.
    static void ProcessDir(QDir const& dir);
    static bool ProcessFile(QFile& file);
    static bool ProcessDocument(QDomDocument const& document);
    static bool ProcessFilterTag(QDomElement const& filter);
    static bool WriteColourMap(QString const& path);

    static std::map<QUuid, QString> smColourMap;
};

} // namespace lxe
