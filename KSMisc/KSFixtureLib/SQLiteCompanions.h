#pragma once

// SQLite's companion files of a database file: its rollback journal, and its
// write-ahead log with the log's index.

#include <QString>

namespace lxe {

inline constexpr char const* kSQLiteCompanions[] = {"-journal", "-wal", "-shm"};

// Removes the companions left beside a database file that is not there (a
// crash leaves them, and the user may delete the file alone): a file put in
// its place would take over the old file's journal or log at its first
// opening. False when one stays.
bool RemoveStaleCompanions(QString const& path);

} // namespace lxe
