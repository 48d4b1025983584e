#pragma once

#include <cstdint>
#include <ios>

namespace CAFCore {

class BinIStream;
class GUIDMap;
class ObjectMap;

// The header of a stream of version 6 or later after the version word: the
// object-stream version and the offsets of the two maps.
struct StreamHead {
    std::uint32_t mObjStreamVersion = 0;
    std::uint32_t mGuidMapOffset = 0;
    std::uint32_t mObjectMapOffset = 0;

    bool HasMaps() const { return mGuidMapOffset != 0 || mObjectMapOffset != 0; }
};

// Reads the header after the version word. A header no writer produces sets
// badbit (object-stream version 0, or 1 with maps); a map offset outside the
// stream throws CAF::XCAF 0x80048200.
StreamHead ReadStreamHead(BinIStream& in, std::streamoff end);

// Loads the maps the header points at; the input position is left after them.
void ReadStreamMaps(BinIStream& in, StreamHead const& head, std::streamoff end, GUIDMap& guids,
                    ObjectMap& objects);

} // namespace CAFCore
