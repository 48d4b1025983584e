#pragma once

// Why a fixture file did not open, in a few words for the message
// "Unable to read fixture file: <path>: <reason>".

#include <QString>

namespace fixture_file {

// Looks at the file again, the reader having said only that it failed.
QString UnreadableReason(QString const& path);

} // namespace fixture_file
