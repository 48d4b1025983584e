#pragma once

#include "CAF/CAFCore/Persist/BinInStreamImpl.h"
#include "CAF/CAFCore/Persist/BinOutStreamImpl.h"
#include "CAF/CAFCore/Persist/MemStreamBuf.h"
#include "Support/PersistTestNode.h"
#include "Support/StreamBytes.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace persisttest {

// A reader over bytes in memory.
struct Reader {
    explicit Reader(std::string bytes)
        : mBytes(std::move(bytes)), mBuffer(mBytes.data(), mBytes.size()), mIn(&mBuffer, false)
    {
    }
    CAFCore::BinInStreamImpl* operator->() { return &mIn; }
    CAFCore::BinInStreamImpl& operator*() { return mIn; }

    std::string mBytes;
    CAFCore::MemInBuf mBuffer;
    CAFCore::BinInStreamImpl mIn;
};

// Builds a stream whose object map (for a fixed number of entries, extension
// "Default") lies right after the header, followed by hand-made records, so
// that tests can shape records freely. Data starts at RecordsStart().
class MapFirstStream {
public:
    explicit MapFirstStream(unsigned int entries);

    std::uint32_t RecordsStart() const;
    std::uint32_t Position() const { return RecordsStart() + static_cast<std::uint32_t>(mRecords.size()); }
    MapFirstStream& Word(std::uint32_t value);
    // Tag and class id of entry index's record; the entry points here.
    MapFirstStream& Begin(unsigned int index, std::uint32_t classId);
    // The trailer (the class id's offset, plus skew) and the entry's size.
    MapFirstStream& End(std::uint32_t skew = 0);
    // A node's own data up to its children: version, number, empty name, child count.
    MapFirstStream& NodeData(std::uint32_t number, std::uint32_t children);
    // Overrides an entry of the map.
    MapFirstStream& Entry(unsigned int index, std::uint32_t position, std::uint32_t size);
    std::string Bytes() const;

private:
    struct Open {
        unsigned int mIndex;
        std::uint32_t mClassIdAt;
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mEntries;
    std::vector<Open> mOpen;
    std::string mRecords;
};

// A new node with one reference held by the pointer.
COMPtr<TestNode> Node(unsigned int classId, unsigned int number, CAF::String const& name = CAF::String());

// Reads a shared object that must be a node.
COMPtr<TestNode> ReadNode(IBinInStream& in, HRESULT* result = nullptr);

} // namespace persisttest
