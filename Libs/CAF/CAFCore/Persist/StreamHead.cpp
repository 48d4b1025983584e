/*
 * Reads the stream header that follows the version word, then loads the GUID and object maps it
 * points at. ReadStreamHead takes three 32-bit words. It marks impossible combinations with badbit
 * and throws for offsets outside the stream. ReadStreamMaps should follow it with the same end,
 * seeking to each nonzero offset in turn.
 */
#include "CAF/CAFCore/Persist/StreamHead.h"

#include "CAF/CAFCore/Persist/GUIDMap.h"
#include "CAF/CAFCore/Persist/ObjectMap.h"
#include "CAF/CAFCore/Persist/StreamLayout.h"
#include "CAF/CAFCore/Stream/BinIStream.h"

namespace CAFCore {
namespace {

void CheckMapOffset(std::uint32_t offset, std::streamoff end)
{
    // An offset of 0 means no map. Any other offset must lie at or past the 16-byte header and
    // before end: with end 100, offsets 12 and 100 are refused but 16 and 99 pass.
    if (offset != 0 && (offset < kHeaderSize || std::streamoff(offset) >= end))
        RefuseMap();
}

} // namespace

StreamHead ReadStreamHead(BinIStream& in, std::streamoff end)
{
    StreamHead head;
    head.mObjStreamVersion = in.readWord32();
    head.mGuidMapOffset = in.readWord32();
    head.mObjectMapOffset = in.readWord32();
    if (!in.good())
        return head;
    if (head.mObjStreamVersion == 0 || (head.mObjStreamVersion == 1 && head.HasMaps())) {
        in.setstate(BinIStream::badbit);
        return head;
    }
    CheckMapOffset(head.mGuidMapOffset, end);
    CheckMapOffset(head.mObjectMapOffset, end);
    return head;
}

void ReadStreamMaps(BinIStream& in, StreamHead const& head, std::streamoff end, GUIDMap& guids,
                    ObjectMap& objects)
{
    if (head.mGuidMapOffset != 0) {
        in.seekg(std::streampos(head.mGuidMapOffset));
        // Run-time ids are read with the GUID map only from object-stream version 3 on.
        guids.Read(in, head.mObjStreamVersion >= kRunTimeIdsObjStreamVersion, end);
    }
    // The object map is skipped when reading the GUID map has left the stream failed.
    if (head.mObjectMapOffset != 0 && in.good()) {
        in.seekg(std::streampos(head.mObjectMapOffset));
        objects.Read(in, end);
    }
}

} // namespace CAFCore
