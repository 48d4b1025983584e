#pragma once

// Whether a downloaded file may become a server's cache database: an SQLite
// file that passes its quick check, of the application's schema version, with
// the cache's tables and nothing else (no triggers, no views), so nothing in it
// runs when the library opens it.

#include <QString>

namespace lxe {

bool IsValidPrebuiltCache(QString const& path);

} // namespace lxe
