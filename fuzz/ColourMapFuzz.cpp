// Arbitrary bytes as the colour cache "KSColourMap.bin": read, write, read
// again. Reading never takes more than the file holds; a cache that reads is
// written and reads back to the same map and the same bytes. The map is
// emptied by every read, so nothing carries over between inputs.

#include "FuzzFramework.h"
#include "KSFixtureLib/CefColourMap.h"

#include <QFile>

#include <cstdint>
#include <map>

namespace {

QString PathOf(char const* name)
{
    static fuzzing::TempFolder const folder("colour-map-fuzz");
    return QString::fromStdString(folder.Path()) + QLatin1Char('/') + QLatin1String(name);
}

QByteArray Contents(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzing::StartFrameworkOnce();
    static QString const input = PathOf("input.bin");
    static QString const written = PathOf("written.bin");
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<char const*>(data), qint64(size));
    }
    bool const read = lxe::CefColourMap::ReadColourMap(input);
    fuzzing::Check(lxe::CefColourMap::smColourMap.size() <= size / 20);
    for (auto const& [guid, text] : lxe::CefColourMap::smColourMap) {
        QColor colour;
        lxe::CefColourMap::LookupColour(guid, colour);
    }
    if (!read)
        return 0;
    std::map<QUuid, QString> const first = lxe::CefColourMap::smColourMap;
    fuzzing::Check(lxe::CefColourMap::WriteColourMap(written));
    QByteArray const bytes = Contents(written);
    fuzzing::Check(lxe::CefColourMap::ReadColourMap(written));
    fuzzing::Check(lxe::CefColourMap::smColourMap == first);
    fuzzing::Check(lxe::CefColourMap::WriteColourMap(written) && Contents(written) == bytes);
    return 0;
}
