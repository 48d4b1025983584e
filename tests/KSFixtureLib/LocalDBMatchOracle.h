#pragma once

// The matching-mode search written as one SQL statement: a union of one
// sub-select per mode, with a join per attribute and per wheel range. It is
// the reference for the in-memory search on definitions small enough for
// SQLite, which refuses joins of more than 64 tables.

#include "KSFixtureLib/FixtureStore.h"

#include <QSqlDatabase>

#include <optional>

namespace localdb_test {

// Null when SQLite refuses the statement.
std::optional<lxe::MatchingModeIndex> OracleMatchingModeIndex(QSqlDatabase const& database,
                                                              lxe::FixtureDefn const& defn);

} // namespace localdb_test
