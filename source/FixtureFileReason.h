#pragma once

// Why a fixture file did not open, in a few words for the message
// "Unable to read fixture file: <path>: <reason>", for File > Open Fixture and
// a drop on the workspace alike.

#include <QString>

namespace fixture_file {

// The content names the format, whatever the name says: a JSON text starts
// with "{", a binary fixture file with its record version.
bool IsJsonFile(QString const& path);

// A CEF file, whatever the letter case of its suffix: only Upload Cef converts it.
bool IsCefFile(QString const& path);

// Looks at the file again, the reader having said only that it failed.
QString UnreadableReason(QString const& path);

// What the user is told of a fixture file that did not open: a CEF file's
// own message, else the path and the reason.
QString UnreadableMessage(QString const& path);

// Why a fixture file could not be written there, from the error the write
// left: a folder of the kernel's own file systems (/proc, /sys), which answer
// a new file with "No such file or directory", is named as such.
QString UnwritableReason(QString const& path, int error);

} // namespace fixture_file
