#pragma once

// What a fixture file is, judged by its head and its size before it is read,
// and why one did not open or could not be written, in a few words for the
// messages ("Unable to read fixture file: <path>: <reason>"), for File > Open
// Fixture and a drop on the workspace alike.

#include <QString>

#include <cstddef>

namespace fixture_file {

// A fixture file is read whole into memory and decoded there: beyond this
// size it is refused by its size alone. The library keeps a fixture of at
// most 8 MiB of enciphered text (half that in JSON) by default; a CEF fixture
// is at most 32 MiB of characters; a fixture of 18,000 modes takes 52 MB as
// JSON and a third of that as a .ksfix file. Save Fixture As writes nothing
// larger, so every fixture file the program writes opens again.
constexpr qint64 kMaxBytes = qint64(64) << 20;

// What a file's first bytes make of it, whatever its name says: a JSON text
// starts with "{" after blanks, a binary fixture file with the framework
// stream's version word.
enum class FileKind { kJson, kBinary, kNeither };

struct Head {
    FileKind kind = FileKind::kNeither;
    qint64 size = 0;
    // Why the file is refused as it stands; empty for one to read.
    QString reason;
};

// Opens the file once and reads only its head, however large it is: what is
// no file (a FIFO, a folder), an empty file, one that is neither kind, and
// one of either kind above kMaxBytes are refused with their reason.
Head Judge(QString const& path);

// A CEF file, whatever the letter case of its suffix: only Upload Cef converts it.
bool IsCefFile(QString const& path);

// What the user is told of a fixture file that did not open: a CEF file's
// own message, else the path and the reason.
QString UnreadableMessage(QString const& path, QString const& reason);

// The reasons found while a file is decoded: not JSON, where its reading
// ended (from its start) and whether that was its end; a fixture's JSON
// bounded, refused for values too dense to be a fixture's; JSON that is no
// fixture; a binary fixture damaged; no memory for the read.
QString NotJsonReason(std::size_t endedAt, bool atTheEnd);
QString TooDenseReason();
QString NotAFixtureReason();
QString DamagedReason();
QString NoMemoryReason();
QString TooLargeReason();

// Why a fixture file could not be written there, from the error the write
// left: a folder of the kernel's own file systems (/proc, /sys), which answer
// a new file with "No such file or directory", is named as such.
QString UnwritableReason(QString const& path, int error);

} // namespace fixture_file
