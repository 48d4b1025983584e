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
#include <string>
#include <vector>

namespace lxe {

// What one read of a workspace file could not take.
struct WorkspaceReadReport {
    // The file exists but could not be read.
    bool mUnreadable = false;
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

class WorkspaceFile {
public:
    static constexpr std::uint32_t kVersion = 1;

    // The file's bytes for the classes in order; each must be a FixtureClass.
    static std::string Encode(utl::InterfaceArray<IFixtureClass> const& classes);
    static WorkspaceFileContent Decode(char const* data, std::size_t size);
};

} // namespace lxe
