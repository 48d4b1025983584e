#pragma once

#include "CAF/CAFCore/Persist/IndexHash.h"
#include "CAF/CAFCore/Stream/IPersistObject.h"
#include "CAF/String/CAFString.h"
#include "util/Array.h"
#include "util/COMPtr.h"

#include <cstdint>
#include <ios>
#include <string>
#include <string_view>
#include <vector>

namespace CAFCore {

class BinIStream;
class BinOStream;

// The object table of a stream: one entry per object record, in the order the
// records were first written, with the position of its tag and its size; the
// objects written through WriteSharedObject, found by pointer; and the list of
// the classes' extension names. A writer fills it as it writes and stores it
// as the stream's object map; a reader loads it from that map and fills in the
// objects as it recreates them. Each entry holds one reference on its object.
class ObjectMap {
public:
    struct ObjectEntry {
        COMPtr<IPersistObject> const& GetObject() const { return mObject; }

        std::uint32_t mPosition = 0;
        // From the class-id field to the end of the trailer.
        std::uint32_t mSize = 0;
        COMPtr<IPersistObject> mObject;
        std::uint32_t mExtension = 0;
        // The reader could not create the object.
        bool mMissing = false;
        // The reader is inside this entry's record.
        bool mReading = false;
    };

    // Factory extension handle -> position in the extension list.
    class ExtensionLookupMap {
    public:
        static constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;

        ExtensionLookupMap();
        std::uint32_t Find(unsigned int handle) const;
        void Set(unsigned int handle, std::uint32_t position);

    private:
        std::vector<std::uint32_t> mPositions;
    };

    ObjectMap();
    ObjectMap(ObjectMap const&) = delete;
    ObjectMap& operator=(ObjectMap const&) = delete;

    unsigned int Count() const { return mObjects.Count(); }
    ObjectEntry& operator[](unsigned int index) { return mObjects[index]; }
    ObjectEntry const& operator[](unsigned int index) const { return mObjects[index]; }

    // Returns the new entry's index.
    unsigned int AddEntry(std::uint32_t position, IPersistObject* object, std::uint32_t extension);
    // IndexHash::kNotFound for an object not written as shared.
    std::uint32_t FindShared(IPersistObject* object) const;
    void AddShared(IPersistObject* object, unsigned int index);

    // The extension list position for a factory handle, entering the name when
    // the handle is new to this stream.
    template <class NameOf>
    std::uint32_t ExtensionFor(unsigned int handle, NameOf nameOf)
    {
        std::uint32_t position = mExtensionLookup.Find(handle);
        if (position == ExtensionLookupMap::kUnknown) {
            position = ExtensionCount();
            AddExtension(CAF::String(nameOf(handle)).c_str());
            mExtensionLookup.Set(handle, position);
        }
        return position;
    }
    unsigned int ExtensionCount() const { return static_cast<unsigned int>(mExtensionEnds.size()); }
    std::string_view ExtensionName(unsigned int position) const;

    // Marks the entry as not creatable.
    void MarkMissing(unsigned int index);
    unsigned int MissingCount() const { return mMissingCount; }

    // Drops every entry and the shared-object lookup; the extension list stays.
    void ClearObjects();

    void Write(BinOStream& out) const;
    // Replaces the entries and the extension list by the map at the input
    // position. Content that no writer produces throws CAF::XCAF 0x80048200,
    // a failed count check 0x80048203; end is the stream's length.
    void Read(BinIStream& in, std::streamoff end);

private:
    void ReadEntries(BinIStream& in, std::streamoff end);
    void ReadExtensions(BinIStream& in, std::streamoff end);
    void AddExtension(std::string_view name);

    utl::Array<ObjectEntry, true, true> mObjects;
    IndexHash mShared;
    // The names' 8-bit texts lie one after another in one buffer, each
    // position holding where its name ends, so a read list costs little more
    // than the bytes it came from (4 for an empty name).
    std::string mExtensionNames;
    std::vector<std::uint32_t> mExtensionEnds;
    ExtensionLookupMap mExtensionLookup;
    unsigned int mMissingCount = 0;
};

} // namespace CAFCore
