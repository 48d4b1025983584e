#pragma once

// The workspace file "Workspace.db", the user's only copy of work not yet
// uploaded. All numbers are unsigned 32-bit little-endian: the version 1, the
// record count, then per record the text length in bytes and the class's
// enciphered hexadecimal form (UTF-8, no terminator). No magic, checksum or
// padding. Decoding trusts nothing: every count and length is checked against
// the bytes that remain, a record the fixture model refuses is skipped, and
// what could not be taken is told in the report.

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/FixtureIndexEntry.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lxe {

// What one read of a workspace file could not take.
struct WorkspaceReadReport {
    // The file exists but could not be read.
    bool mUnreadable = false;
    // Why, as the system says it (empty when unknown).
    std::string mReason;
    // No file stands there (a folder, a FIFO, a link to nothing): no copy is due.
    bool mNothingToKeep = false;
    // The version field is there but is not the one this program writes.
    bool mOtherVersion = false;
    std::uint32_t mVersion = 0;
    // The file ends inside its header or before its records are complete.
    bool mTruncated = false;
    // Bytes follow the last record.
    bool mTrailingBytes = false;
    std::uint32_t mDeclaredRecords = 0;
    std::uint32_t mRefusedRecords = 0;
    // Where the file was copied before anything could overwrite it; empty when
    // no copy was made.
    std::string mBackupPath;
    // Files beside it, named like a save's new file, that the read's start
    // did not remove: they may hold work.
    std::vector<std::string> mKeptBeside;

    bool IsLossy() const;
    // One line for the user and the trace, naming the file.
    std::string Describe(std::string const& path) const;
    // One line for the user naming the files kept beside it.
    std::string DescribeKeptBeside() const;
};

// Where a record's text lies in a workspace file, and the hash of that text:
// a later save takes the text from there, unchanged, if it still reads so.
struct StoredRecord {
    // Of the text, after its length field.
    std::uint64_t mOffset = 0;
    std::uint32_t mLength = 0;
    std::uint64_t mHash = 0;
    // The text is in the file's own form: lower-case hexadecimal digits
    // only. Else (upper-case digits, or a zero byte, where the reader
    // stops) a save writes it in that form.
    bool mOwnForm = true;

    static std::uint64_t HashOf(char const* text, std::size_t length);
    static bool IsOwnForm(char const* text, std::size_t length);
};

// A class read, with where the file holds its record.
struct ReadClass {
    COMPtr<FixtureClass> mClass;
    StoredRecord mRecord;
    // Built where it was read.
    IndexRecords mIndexRecords;
};

struct WorkspaceFileContent {
    // False when the file holds no version 1 header: nothing is taken.
    bool mVersionAccepted = false;
    std::vector<COMPtr<FixtureClass>> mClasses;
    // The record of each class, alongside.
    std::vector<StoredRecord> mRecords;
    WorkspaceReadReport mReport;
};

// Both directions go record by record: a workspace runs to hundreds of
// megabytes, and only a few records' texts are held at a time.
class WorkspaceFile {
public:
    static constexpr std::uint32_t kVersion = 1;

    // Takes the next bytes of the file; false when they could not be written.
    using ByteSink = std::function<bool(char const* bytes, std::size_t count)>;
    // Fills the next count bytes of the file; false when it could not.
    using ByteSource = std::function<bool(char* bytes, std::size_t count)>;
    // Called after each record with the records done and those declared.
    using Progress = std::function<void(std::uint32_t done, std::uint32_t declared)>;
    // Takes each class read, in file order, with where the file holds its
    // record, in place of the content's lists.
    using ClassSink = std::function<void(COMPtr<FixtureClass> fixtureClass, StoredRecord const& record)>;
    // Fills count bytes from the offset of the file a save replaces; false
    // when it could not.
    using StoredSource = std::function<bool(std::uint64_t offset, char* bytes, std::size_t count)>;
    // The file a save replaces, which holds the records it keeps.
    struct KeptSource {
        StoredSource read;
        // Where that file is proven to be as its records were noted: appends
        // count bytes from the offset to the new file, in the sink's thread;
        // false when it could not. Empty: each kept record is read back and
        // its hash checked.
        std::function<bool(std::uint64_t offset, std::uint64_t count)> copy;
    };

    // The class at an index, a FixtureClass. Asked on Encode's thread for a
    // class to encode, which it may make then, and on the sink's thread for
    // one whose kept record no longer reads as it was (given already).
    using ClassAt = std::function<IFixtureClass const*(std::size_t index)>;

    // The file's bytes for the classes in order; each must be a FixtureClass.
    // False as soon as the sink refuses bytes. The sink is called on a thread
    // of its own, one call at a time, and not after Encode returns.
    static bool Encode(utl::InterfaceArray<IFixtureClass> const& classes, ByteSink const& sink);
    // The same, but a class whose record is given (null: none) is not encoded
    // again: its text is taken from the file replaced, in the sink's thread,
    // where it still hashes as it did (else the class is encoded there), or
    // copied with the records after it that follow it there as here, where
    // that file is proven unchanged. `written` gets each record's place in
    // the new file; the progress is told as records are written.
    static bool Encode(utl::InterfaceArray<IFixtureClass> const& classes,
                       std::vector<StoredRecord const*> const& stored, KeptSource const& kept,
                       ByteSink const& sink, std::vector<StoredRecord>& written,
                       Progress const& progress = Progress());
    // The same for `count` classes, each asked for when it is encoded.
    static bool Encode(std::size_t count, ClassAt const& classAt, std::vector<StoredRecord const*> const& stored,
                       KeptSource const& kept, ByteSink const& sink, std::vector<StoredRecord>& written,
                       Progress const& progress = Progress());
    static std::string Encode(utl::InterfaceArray<IFixtureClass> const& classes);
    // The file of size bytes read from the source; a source that fails reads
    // as a file that ends there.
    static WorkspaceFileContent Decode(std::uint64_t size, ByteSource const& source,
                                       Progress const& progress = Progress(),
                                       ClassSink const& sink = ClassSink());
    static WorkspaceFileContent Decode(char const* data, std::size_t size);
    // Whether the file of size bytes is what a write of a workspace file
    // leaves when it is ended half-way: a start of one in the file's own
    // form, not all of it. False also where the source fails.
    static bool IsCutShort(std::uint64_t size, ByteSource const& source);
};

} // namespace lxe
