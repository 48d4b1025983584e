#pragma once

// Save Fixture As's writing of one fixture file, whole or not at all.

#include "source/FixtureFileReason.h"

#include <QString>

namespace lxe {
class FixtureClass;
}

namespace fixture_file {

// Writes the class as a .ksfix file (kBinary) or as JSON; false, with the
// reason and any old file untouched, when it cannot, also when the file would
// be larger than a fixture file may be (kMaxBytes): no read would take it.
bool Write(lxe::FixtureClass const& fixtureClass, QString const& path, FileKind kind, QString& reason);

} // namespace fixture_file
