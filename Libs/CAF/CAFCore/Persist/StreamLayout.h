#pragma once

#include "Base/ComBase.h"

#include <cstdint>
#include <ios>

namespace CAFCore {

class BinIStream;
class BinOStream;

// The stream version this program writes; older ones are read.
constexpr unsigned char kStreamVersion = 9;
// First version with the rest of the header and the two maps.
constexpr unsigned int kCFW400Version = 6;
// First version whose strings are in the UTF-16 form.
constexpr unsigned int kUtf16StringVersion = 9;
// A UTF-16 string's head: its version word (kStringVersion) and unit count.
constexpr unsigned int kStringVersion = 1;
constexpr unsigned int kStringHeadBytes = 8;
// Offset of the two map offsets in the header.
constexpr unsigned int kMapPointerOffset = 8;
constexpr unsigned int kHeaderSize = 16;
constexpr unsigned int kObjStreamVersion = 3;
// From this object-stream version on, the GUID map carries its run-time ids.
constexpr unsigned int kRunTimeIdsObjStreamVersion = 3;
constexpr unsigned int kObjectMapVersion = 1;
constexpr unsigned int kObjectEntryVersion = 1;

// Class ids from here up are run-time ids of the writing process.
constexpr unsigned int kFirstRunTimeId = 0xFFF80000u;
constexpr unsigned int kStaticIdBit = 0x80000000u;
// A DynId with this bit set is written as it is, not through the GUID map.
constexpr unsigned short kUnmappedDynIdBit = 0x8000u;
// An object tag with this bit set (after subtracting 1) stores the object.
constexpr unsigned int kStoredObjectBit = 0x80000000u;
// Persistent id of no object.
constexpr unsigned int kNoPersistentId = 0xFFFFFFFFu;

constexpr HRESULT kMapInStreamBad = static_cast<HRESULT>(0x80048200u);
constexpr HRESULT kArrayInputError = static_cast<HRESULT>(0x80048203u);
constexpr HRESULT kUnableToCreateStreamedObject = static_cast<HRESULT>(0x80048209u);

inline unsigned int StoredObjectTag(unsigned int index)
{
    return (index | kStoredObjectBit) + 1;
}
inline unsigned int Low32(std::streamoff position)
{
    return static_cast<unsigned int>(position);
}

// A table's count followed by its check word (0 - count). Throws CAF::XCAF
// 0x80048203 when the two do not cancel, and 0x80048200 when count elements
// of the given width cannot fit before the end of the stream.
unsigned int ReadCheckedCount(BinIStream& in, unsigned int width, std::streamoff end);
// Throws CAF::XCAF 0x80048200 unless count elements of the given width fit
// between the input position and the end of the stream.
void RequireRoom(BinIStream& in, unsigned int count, unsigned int width, std::streamoff end);
void WriteCheckedCount(BinOStream& out, unsigned int count);

// The offset of the stream's last byte + 1; the position is kept.
std::streamoff StreamEnd(BinIStream& in);

// Bad map content is refused with CAF::XCAF 0x80048200.
[[noreturn]] void RefuseMap();

} // namespace CAFCore
