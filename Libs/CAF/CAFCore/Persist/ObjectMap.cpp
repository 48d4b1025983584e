/*
 * Keeps a stream's object table and its stored form. Writers add entries and shared objects as
 * records go out, enter extension names through handle lookups, then call Write. Readers call
 * Read, which checks the version, each entry's bounds against the stream length, and each entry's
 * extension position against the list it read, and refuses the map otherwise.
 */
#include "CAF/CAFCore/Persist/ObjectMap.h"

#include "CAF/CAFCore/Persist/StreamLayout.h"
#include "CAF/CAFCore/Stream/BinIStream.h"
#include "CAF/CAFCore/Stream/BinOStream.h"


namespace CAFCore {
namespace {

constexpr unsigned int kSharedBuckets = 1023;
constexpr unsigned int kInitialHandles = 32;
constexpr unsigned int kArrayStep = 8;
constexpr unsigned int kEntryWidth = 16;
constexpr unsigned int kMinNameWidth = 4;
// The class-id field and the trailer.
constexpr unsigned int kMinRecordSize = 8;
constexpr unsigned int kTagWidth = 4;
// The length word of a string that is absent.
constexpr unsigned int kNoName = 0xFFFFFFFFu;

std::uint64_t SharedHash(IPersistObject* object)
{
    // Drops the low four address bits, which aligned allocations tend to share, so nearby objects
    // spread over the buckets.
    return reinterpret_cast<std::uintptr_t>(object) / 16;
}

} // namespace

ObjectMap::ExtensionLookupMap::ExtensionLookupMap() : mPositions(kInitialHandles, kUnknown)
{
}

std::uint32_t ObjectMap::ExtensionLookupMap::Find(unsigned int handle) const
{
    return handle < mPositions.size() ? mPositions[handle] : kUnknown;
}

void ObjectMap::ExtensionLookupMap::Set(unsigned int handle, std::uint32_t position)
{
    if (handle >= mPositions.size())
        mPositions.resize(std::max<std::size_t>(std::size_t(handle) + 1, 2 * mPositions.size()), kUnknown);
    mPositions[handle] = position;
}

ObjectMap::ObjectMap() : mObjects(0, kArrayStep), mShared(kSharedBuckets)
{
}

unsigned int ObjectMap::AddEntry(std::uint32_t position, IPersistObject* object, std::uint32_t extension)
{
    ObjectEntry entry;
    entry.mPosition = position;
    entry.mObject = object;
    entry.mExtension = extension;
    mObjects.Add(entry);
    return mObjects.Count() - 1;
}

std::uint32_t ObjectMap::FindShared(IPersistObject* object) const
{
    return mShared.Find(reinterpret_cast<std::uintptr_t>(object), SharedHash(object));
}

void ObjectMap::AddShared(IPersistObject* object, unsigned int index)
{
    mShared.Insert(reinterpret_cast<std::uintptr_t>(object), SharedHash(object), index);
}

void ObjectMap::AddExtension(std::string_view name)
{
    mExtensionNames.append(name);
    mExtensionEnds.push_back(static_cast<std::uint32_t>(mExtensionNames.size()));
}

std::string_view ObjectMap::ExtensionName(unsigned int position) const
{
    // Each name runs from the previous end to its own; e.g. ends 2, 2, 5 give names of 2, 0 and 3
    // bytes.
    const std::uint32_t start = position == 0 ? 0 : mExtensionEnds[position - 1];
    return std::string_view(mExtensionNames).substr(start, mExtensionEnds[position] - start);
}

void ObjectMap::MarkMissing(unsigned int index)
{
    ObjectEntry& entry = mObjects[index];
    entry.mMissing = true;
    ++mMissingCount;
}

void ObjectMap::ClearObjects()
{
    mObjects.RemoveAll();
    mShared.Clear();
}

void ObjectMap::Write(BinOStream& out) const
{
    out.writeWord32(kObjectMapVersion);
    // Each entry is four words, the 16 bytes per entry the reader checks counts against; objects
    // and flags are not stored.
    WriteCheckedCount(out, mObjects.Count());
    for (ObjectEntry const& entry : mObjects) {
        out.writeWord32(kObjectEntryVersion);
        out.writeWord32(entry.mPosition);
        out.writeWord32(entry.mSize);
        out.writeWord32(entry.mExtension);
    }
    WriteCheckedCount(out, ExtensionCount());
    for (unsigned int i = 0; i < ExtensionCount(); ++i)
        out.writeString(std::string(ExtensionName(i)).c_str());
}

void ObjectMap::Read(BinIStream& in, std::streamoff end)
{
    const unsigned int version = in.readWord32();
    // The version is judged only when it was read; a failed read is left to the stream's state.
    if (in.good() && version != kObjectMapVersion)
        RefuseMap();
    ReadEntries(in, end);
    ReadExtensions(in, end);
    // Extension positions are checked only after the whole list is read, since an entry may name
    // any of them.
    for (ObjectEntry const& entry : mObjects) {
        if (in.good() && entry.mExtension >= ExtensionCount())
            RefuseMap();
    }
}

void ObjectMap::ReadEntries(BinIStream& in, std::streamoff end)
{
    const unsigned int count = ReadCheckedCount(in, kEntryWidth, end);
    ClearObjects();
    // The count is known to fit the stream: one allocation, no doubling.
    mObjects.Resize(count);
    for (unsigned int i = 0; i < count && in.good(); ++i) {
        const unsigned int version = in.readWord32();
        ObjectEntry entry;
        entry.mPosition = in.readWord32();
        entry.mSize = in.readWord32();
        entry.mExtension = in.readWord32();
        // A short read keeps the entries read so far and stops without refusing the map.
        if (!in.good())
            return;
        // Summed in streamoff so a 32-bit position plus size cannot wrap; e.g. position 100 and
        // size 20 end at 124, which must not pass end.
        const std::streamoff recordEnd = std::streamoff(entry.mPosition) + kTagWidth + entry.mSize;
        if (version != kObjectEntryVersion || entry.mPosition < kHeaderSize || entry.mSize < kMinRecordSize
            || recordEnd > end)
            RefuseMap();
        mObjects.Add(entry);
    }
}

void ObjectMap::ReadExtensions(BinIStream& in, std::streamoff end)
{
    const unsigned int count = ReadCheckedCount(in, kMinNameWidth, end);
    mExtensionNames.clear();
    mExtensionEnds.clear();
    // The count is known to fit the stream.
    mExtensionEnds.reserve(count);
    // Handles entered by an earlier writing of this map would point into the old list, so the
    // lookup starts empty.
    mExtensionLookup = ExtensionLookupMap();
    for (unsigned int i = 0; i < count && in.good(); ++i) {
        // A name is 8-bit text up to its first zero; no name reads as an empty one.
        const unsigned int length = in.readWord32();
        if (!in.good())
            return;
        std::string text;
        std::string_view name;
        if (length != 0 && length != kNoName) {
            text = in.readAtMost(length);
            // Taking c_str cuts the name at its first zero byte.
            name = text.c_str();
        }
        AddExtension(name);
    }
}

} // namespace CAFCore
