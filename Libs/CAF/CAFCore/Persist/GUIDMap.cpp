/*
 * Keeps a stream's GUID map: the GUIDs of the DynIds its class ids carry, listed in order of first
 * use, so each DynId is written as its index, or key. It also keeps the run-time class ids the
 * stream used. On writing, StreamKey assigns keys and Write emits both lists. On reading, Read
 * rebuilds the lists, maps each GUID to this process's DynId, and numbers the stream's run-time
 * ids into a local range. mGuids and mDynIds are parallel arrays indexed by key, and mKeys finds
 * the key of a known DynId.
 */
#include "CAF/CAFCore/Persist/GUIDMap.h"

#include "Base/Assert.h"
#include "CAF/CAFCore/Persist/StreamLayout.h"
#include "CAF/CAFCore/Stream/BinIStream.h"
#include "CAF/CAFCore/Stream/BinOStream.h"
#include "CAF/Client/CafIds.h"

#include <algorithm>

namespace CAFCore {
namespace {

// The number of buckets in the DynId-to-key hash; the next two values are the starting size and
// step of the GUID and DynId arrays.
constexpr unsigned int kKeyBuckets = 255;
constexpr unsigned int kInitialGuids = 64;
constexpr unsigned int kGuidStep = 32;
// The bytes one GUID takes: 4 + 2 + 2 + 8, as WriteGuid writes it.
constexpr unsigned int kGuidWidth = 16;
constexpr unsigned int kRunTimeIdWidth = 4;
// A nonzero first word tells Read that a run-time id list follows the GUIDs.
constexpr unsigned short kRunTimeListMarker = 1;
// The count of ids from kFirstStreamRunTimeId to 0xFFFFFFFF, the most that can be numbered from
// there without wrapping.
constexpr unsigned int kMaxRunTimeIds = 0xFFFFFFFFu - CAFId::kFirstStreamRunTimeId + 1;

void WriteGuid(BinOStream& out, _GUID const& guid)
{
    out.writeWord32(guid.Data1);
    out.writeWord16(guid.Data2);
    out.writeWord16(guid.Data3);
    out.writeBytes(guid.Data4, sizeof guid.Data4);
}

_GUID ReadGuid(BinIStream& in)
{
    _GUID guid{};
    guid.Data1 = in.readWord32();
    guid.Data2 = in.readWord16();
    guid.Data3 = in.readWord16();
    in.readBytes(guid.Data4, sizeof guid.Data4);
    return guid;
}

} // namespace

GUIDMap::GUIDMap() : mGuids(kInitialGuids, kGuidStep), mDynIds(kInitialGuids, kGuidStep), mKeys(kKeyBuckets)
{
}

unsigned int GUIDMap::StreamKey(unsigned short dynId)
{
    // Keys are positions in mGuids: on a fresh map the first DynId gets 0, the next new one 1, and
    // a repeat gets its earlier key.
    const std::uint32_t key = mKeys.Find(dynId, dynId);
    if (key != IndexHash::kNotFound)
        return key;
    _GUID const* guid = nullptr;
    IDynamicIdFactoryAccessor::Get()->GetGuid(dynId, &guid);
    // Only DynIds the factory handed out reach a stream.
    KS_ASSERT(guid != nullptr);
    return AddGuid(*guid, dynId, true);
}

unsigned int GUIDMap::AddGuid(sys::ClassId const& guid, unsigned short dynId, bool known)
{
    const unsigned int key = mGuids.Count();
    mGuids.Add(guid);
    mDynIds.Add(dynId);
    // Only known DynIds are hashed, so the unknown GUIDs that all read as DynId 0 never clash, yet
    // each still takes a key.
    if (known)
        mKeys.Insert(dynId, dynId, key);
    return key;
}

void GUIDMap::NoteRunTimeId(unsigned int id)
{
    // A linear search lists each id once, in the order first used.
    if (std::find(mRunTimeIds.begin(), mRunTimeIds.end(), id) == mRunTimeIds.end())
        mRunTimeIds.Add(id);
}

void GUIDMap::Write(BinOStream& out) const
{
    // Read expects this order: the marker, the counted GUIDs, then the run-time count and ids.
    out.writeWord16(kRunTimeListMarker);
    WriteCheckedCount(out, mGuids.Count());
    for (sys::ClassId const& guid : mGuids)
        WriteGuid(out, guid);
    out.writeWord32(mRunTimeIds.Count());
    for (unsigned int id : mRunTimeIds)
        out.writeWord32(id);
}

void GUIDMap::Clear()
{
    mGuids.RemoveAll();
    mDynIds.RemoveAll();
    mKeys.Clear();
    mRunTimeIds.RemoveAll();
    mDynCafIdLooup.clear();
}

void GUIDMap::Read(BinIStream& in, bool withRunTimeIds, std::streamoff end)
{
    Clear();
    // A stream without the marker, or one read with withRunTimeIds false, has no run-time list.
    const unsigned short marker = withRunTimeIds ? in.readWord16() : 0;
    ReadGuids(in, end);
    if (marker != 0)
        ReadRunTimeIds(in, end);
}

void GUIDMap::ReadGuids(BinIStream& in, std::streamoff end)
{
    // The count is checked against the bytes left before end, 16 per GUID, and against kMaxKeys
    // before anything is added.
    const unsigned int count = ReadCheckedCount(in, kGuidWidth, end);
    if (count > kMaxKeys)
        RefuseMap();
    for (unsigned int i = 0; i < count && in.good(); ++i) {
        const _GUID guid = ReadGuid(in);
        if (!in.good())
            return;
        // Looked up, never entered: the process-wide table must not fill from
        // files. A GUID no class here uses reads as DynId 0, so its objects are
        // skipped as unknown. A writer lists each GUID once.
        unsigned short dynId = 0;
        const bool known = IDynamicIdFactoryAccessor::Get()->FindDynamicId(guid, &dynId) == S_OK;
        // A second GUID that maps to an already listed DynId makes the map invalid, and it is
        // refused.
        if (known && mKeys.Find(dynId, dynId) != IndexHash::kNotFound)
            RefuseMap();
        AddGuid(guid, dynId, known);
    }
}

void GUIDMap::ReadRunTimeIds(BinIStream& in, std::streamoff end)
{
    const unsigned int count = in.readWord32();
    if (count > kMaxRunTimeIds)
        RefuseMap();
    // The whole list, 4 bytes per id, must fit before end.
    RequireRoom(in, count, kRunTimeIdWidth, end);
    for (unsigned int i = 0; i < count && in.good(); ++i) {
        const unsigned int stored = in.readWord32();
        if (!in.good())
            return;
        // Stored ids below kFirstRunTimeId are refused. The others get kFirstStreamRunTimeId plus
        // the count of distinct ids seen so far, and a repeat is ignored. For stored ids A, B, A,
        // A gets kFirstStreamRunTimeId, B gets kFirstStreamRunTimeId + 1, and the second A adds
        // nothing.
        if (stored < kFirstRunTimeId)
            RefuseMap();
        // Ids of the stream's own range: distinct within the stream, never
        // a class of this process, and nothing is used up.
        if (mDynCafIdLooup.emplace(stored, CAFId::kFirstStreamRunTimeId + mRunTimeIds.Count()).second)
            mRunTimeIds.Add(stored);
    }
}

bool GUIDMap::DynIdOfKey(unsigned int key, unsigned short* dynId) const
{
    // A key past the list fails; the key of an unknown GUID succeeds with DynId 0.
    if (key >= mDynIds.Count())
        return false;
    *dynId = mDynIds[key];
    return true;
}

bool GUIDMap::LocalRunTimeId(unsigned int stored, unsigned int* id) const
{
    // Returns false for an id the stream did not list.
    const auto found = mDynCafIdLooup.find(stored);
    if (found == mDynCafIdLooup.end())
        return false;
    *id = found->second;
    return true;
}

} // namespace CAFCore
