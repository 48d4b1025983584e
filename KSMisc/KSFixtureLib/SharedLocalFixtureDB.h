#pragma once

// Opening a server's cache database for the library: one cache object per file
// in the process, so a second connection to the same server never opens a
// second writer on the file. A file that cannot be opened is moved aside under
// a dated name, with its journal files, and a new cache is created in its place.

#include <QString>

#include <memory>

namespace lxe {

class LocalFixtureDB;
class LocalFixtureDBImpl;

struct SharedLocalDBOpening {
    std::shared_ptr<LocalFixtureDB> cache;
    // The name the broken file was moved to; empty when none was.
    QString movedAside;
};

// Moves the file and its companions to "<file>.broken-<date>"; empty on failure.
QString MoveCacheAside(QString const& path);

// The file's connection; a file that cannot be opened is moved aside (its new
// name in movedAside) and a new one made. Throws the failure's text (a
// std::string, whatever the cache threw) when even a new file cannot be made.
std::unique_ptr<LocalFixtureDBImpl> OpenCacheFile(QString const& path, QString& movedAside);

// Throws the cache's failure text (a std::string, whatever the cache threw)
// when even a new file cannot be made.
SharedLocalDBOpening OpenSharedLocalDB(QString const& path);

} // namespace lxe
