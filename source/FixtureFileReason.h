#pragma once

// Why a fixture file did not open, in a few words for the message
// "Unable to read fixture file: <path>: <reason>", for File > Open Fixture and
// a drop on the workspace alike.

#include <QString>

namespace fixture_file {

// What a file's first bytes make of it, whatever its name says: a JSON text
// starts with "{" after blanks, a binary fixture file with the framework
// stream's version word. Only the head is read, however large the file;
// kNeither also for what cannot be opened as a file.
enum class FileKind { kJson, kBinary, kNeither };
FileKind KindOf(QString const& path);

// A CEF file, whatever the letter case of its suffix: only Upload Cef converts it.
bool IsCefFile(QString const& path);

// Looks at the file again, the reader having said only that it failed.
QString UnreadableReason(QString const& path);

// What the user is told of a fixture file that did not open: a CEF file's
// own message, else the path and the reason (UnreadableReason when none is
// given).
QString UnreadableMessage(QString const& path, QString const& reason = QString());

// Why a fixture file could not be written there, from the error the write
// left: a folder of the kernel's own file systems (/proc, /sys), which answer
// a new file with "No such file or directory", is named as such.
QString UnwritableReason(QString const& path, int error);

} // namespace fixture_file
