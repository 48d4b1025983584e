// Arbitrary bytes as a CEF filter file, as the filter tool reads each file of
// its folder: the filter it takes goes into the colour map, and a map that
// holds anything writes the colour cache and reads back as the same map.
// Nothing may crash, leak or throw.

#include "FuzzFramework.h"
#include "KSFixtureLib/CefColourMap.h"

#include <QFile>

#include <cstdint>
#include <map>

namespace {

QString FilterPathOf(char const* name)
{
    static fuzzing::TempFolder const folder("filter-file-fuzz");
    return QString::fromStdString(folder.Path()) + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzing::StartFrameworkOnce();
    static QString const input = FilterPathOf("input.cef");
    static QString const cache = FilterPathOf("KSColourMap.bin");
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<char const*>(data), qint64(size));
    }
    lxe::CefColourMap::smColourMap.clear();
    QFile file(input);
    lxe::CefColourMap::ProcessFile(file);
    // One filter per file at most, and only with the attributes it needs.
    fuzzing::Check(lxe::CefColourMap::smColourMap.size() <= 1);
    if (lxe::CefColourMap::smColourMap.empty())
        return 0;
    std::map<QUuid, QString> const taken = lxe::CefColourMap::smColourMap;
    fuzzing::Check(lxe::CefColourMap::WriteColourMap(cache));
    fuzzing::Check(lxe::CefColourMap::ReadColourMap(cache));
    fuzzing::Check(lxe::CefColourMap::smColourMap == taken);
    return 0;
}
