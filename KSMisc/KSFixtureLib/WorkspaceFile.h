#pragma once

// The workspace file "Workspace.db", the user's only copy of work not yet
// uploaded. All numbers are unsigned 32-bit little-endian: the version 1, the
// record count, then per record the text length in bytes and the class's
// enciphered hexadecimal form (UTF-8, no terminator). No magic, checksum or
// padding. Decoding trusts nothing: every count and length is checked against
// the bytes that remain, a record the fixture model refuses is skipped, and
// what could not be taken is told in the report.

#include "KSEngineBase/Fixture/FixtureClass.h"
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

    bool IsLossy() const;
    // One line for the user and the trace, naming the file.
    std::string Describe(std::string const& path) const;
};

struct WorkspaceFileContent {
    // False when the file holds no version 1 header: nothing is taken.
    bool mVersionAccepted = false;
    std::vector<COMPtr<FixtureClass>> mClasses;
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
    // Takes each class read, in file order, in place of the content's list.
    using ClassSink = std::function<void(COMPtr<FixtureClass> fixtureClass)>;

    // The file's bytes for the classes in order; each must be a FixtureClass.
    // False as soon as the sink refuses bytes. The sink is called on a thread
    // of its own, one call at a time, and not after Encode returns.
    static bool Encode(utl::InterfaceArray<IFixtureClass> const& classes, ByteSink const& sink);
    static std::string Encode(utl::InterfaceArray<IFixtureClass> const& classes);
    // The file of size bytes read from the source; a source that fails reads
    // as a file that ends there.
    static WorkspaceFileContent Decode(std::uint64_t size, ByteSource const& source,
                                       Progress const& progress = Progress(),
                                       ClassSink const& sink = ClassSink());
    static WorkspaceFileContent Decode(char const* data, std::size_t size);
};

} // namespace lxe
