// Arbitrary bytes as a downloaded prebuilt cache, the whole file: the
// downloader's check, then, for a file the check accepts, the library's opening
// of it and every read the library makes of a cache. Nothing may crash, leak
// or throw past the cache's own refusals.
#include "CacheReadBack.h"
#include "KSFixtureLib/PrebuiltCacheCheck.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdint>
#include <string>

namespace {

struct PrebuiltFiles {
    fuzzing::TempFolder folder{"prebuilt-cache-fuzz"};
    QString cache = QString::fromStdString(folder.Path() + "/kscloud.db");
};

PrebuiltFiles const& SetupPrebuilt()
{
    static int argc = 1;
    static char name[] = "prebuilt_cache_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* const application = new QCoreApplication(argc, argv);
    (void)application;
    fuzzing::StartFrameworkOnce();
    static const PrebuiltFiles files;
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    PrebuiltFiles const& files = SetupPrebuilt();
    // The journal files of the last input must not join this one.
    for (char const* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(files.cache + QLatin1String(suffix));
    {
        QFile file(files.cache);
        fuzzing::Check(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<char const*>(data), qint64(size));
    }
    if (!lxe::IsValidPrebuiltCache(files.cache))
        return 0;
    try {
        lxe::LocalFixtureDB db(files.cache);
        fuzzing::ReadBack(db, files.folder.Path());
    } catch (std::string const&) {
        // Checked yet refused: a file that is whole but damaged inside its rows.
    } catch (lxe::XLocalDB const&) {
    }
    return 0;
}
