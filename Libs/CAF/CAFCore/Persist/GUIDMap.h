#pragma once

#include "CAF/CAFCore/Persist/IndexHash.h"
#include "sys/ClassId.h"
#include "util/Array.h"

#include <cstdint>
#include <ios>
#include <map>

namespace CAFCore {

class BinIStream;
class BinOStream;

// The GUID table of a stream. DynIds are numbers of one process, so a stream
// stores the GUID behind each DynId it uses, once, and writes the GUID's
// position in that list (its stream key) instead of the DynId; a reader turns
// each key back into its own process's DynId. Run-time class ids, which have
// no GUID, are listed too, and a reader gives each an id of the stream's own
// run-time range.
class GUIDMap {
public:
    // Stream keys must leave bit 31 of a dynamic class id clear.
    static constexpr unsigned int kMaxKeys = 0x8000;

    GUIDMap();
    GUIDMap(GUIDMap const&) = delete;
    GUIDMap& operator=(GUIDMap const&) = delete;

    // ---- writing
    // The key of a DynId, entering its GUID (asked of the dynamic-id factory)
    // when it is new to the stream.
    unsigned int StreamKey(unsigned short dynId);
    void NoteRunTimeId(unsigned int id);
    bool IsEmpty() const { return mGuids.Count() == 0 && mRunTimeIds.Count() == 0; }
    void Write(BinOStream& out) const;

    // ---- reading
    // Replaces the table by the map at the input position, looking each GUID
    // up in the dynamic-id factory without entering it. Maps of object-stream versions below 3 have
    // no marker word and no run-time ids. Bad content throws CAF::XCAF.
    void Read(BinIStream& in, bool withRunTimeIds, std::streamoff end);
    // False for a key the map does not hold.
    bool DynIdOfKey(unsigned int key, unsigned short* dynId) const;
    // False for a run-time id the map does not list.
    bool LocalRunTimeId(unsigned int stored, unsigned int* id) const;

private:
    void Clear();
    unsigned int AddGuid(sys::ClassId const& guid, unsigned short dynId, bool known);
    void ReadGuids(BinIStream& in, std::streamoff end);
    void ReadRunTimeIds(BinIStream& in, std::streamoff end);

    utl::Array<sys::ClassId, false, true> mGuids;
    // Key -> DynId, beside mGuids.
    utl::Array<unsigned short, true, true> mDynIds;
    // DynId -> key.
    IndexHash mKeys;
    utl::Array<unsigned int, true, true> mRunTimeIds;
    // Stored run-time id -> this process's run-time id.
    std::map<unsigned int, unsigned int> mDynCafIdLooup;
};

} // namespace CAFCore
