// Builds the filter-colour cache from a folder of CEF filter files:
//   CefFilterColourTool <filter folder> [<cache file>]
// The cache goes beside this program as "KSColourMap.bin" unless named.

#include "KSFixtureLib/CefColourMap.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList const arguments = app.arguments();
    QTextStream err(stderr);
    if (arguments.size() < 2 || arguments.size() > 3) {
        err << "usage: CefFilterColourTool <filter folder> [<cache file>]\n";
        return 2;
    }
    QDir const folder(arguments[1]);
    if (!folder.exists()) {
        err << "Error, folder does not exist: " << arguments[1] << '\n';
        return 1;
    }
    lxe::CefColourMap::ProcessDir(folder);
    QString const cache = arguments.size() == 3
        ? arguments[2]
        : QCoreApplication::applicationDirPath() + QLatin1String(lxe::CefColourMap::kCacheFileName);
    if (!lxe::CefColourMap::WriteColourMap(cache)) {
        err << "Error, could not write the colour cache: " << cache << '\n';
        return 1;
    }
    return 0;
}
