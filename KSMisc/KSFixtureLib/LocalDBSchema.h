#pragma once

// The cache database's statements of schema version 2, word for word: stored
// files and prebuilt downloads are checked against them.

namespace lxe::localdb {

constexpr int kSchemaVersion = 2;

// In creation order: manufacturer, fixture, fixtureclass, modes, attr, wheels, globals.
extern char const* const kCreateTables[7];

// Added to every file opened. The last two keep the cascading deletes of
// attribute and wheel rows from scanning whole tables; they are made only
// where those tables exist (prebuilt files may lack them).
extern char const* const kCreateIndexes[3];
extern char const* const kCreateAttrIndex;
extern char const* const kCreateWheelsIndex;

// The tables a file must have to be read at all.
extern char const* const kRequiredTables[5];

} // namespace lxe::localdb
