#pragma once

// lxe::FixtureAttributes: the attribute set of one cell. It owns its attributes
// in the order they were added and indexes them by type. The adding operations
// with channels keep one attribute per type on free channels; readers and the
// ready-attribute AddAttribute append as they find, and the integrity test
// reports what they let through. The owner is the definition through which
// attributes resolve their value-list references.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Client/AttributeType.h"
#include "KSEngineBase/Fixture/FixtureAttribute.h"
#include "json++/jsonxx.h"
#include "util/IndirectArray.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lxe {

class FixtureDefn;

// Attribute values from which a set, a cell or a whole definition is built.
using AttributeEntryArray = std::vector<FixtureAttribute>;

class FixtureAttributes {
public:
    FixtureAttributes();
    explicit FixtureAttributes(CAF::String const& name);
    // The same name, no owner, a copy of each attribute (without extra text).
    FixtureAttributes(FixtureAttributes const& other);
    explicit FixtureAttributes(AttributeEntryArray const& entries);
    // Throw CAF::XCAF and jsonxx::cjj::XJson for unreadable content.
    FixtureAttributes(FixtureDefn* owner, CAF::InStream& in);
    FixtureAttributes(FixtureDefn* owner, jsonxx::Object const& json);
    FixtureAttributes& operator=(FixtureAttributes const&) = delete;
    ~FixtureAttributes();

    // ---- adding
    // Null when the type is present or the channel is used; otherwise a new
    // 8-bit attribute of this set (range 0..255).
    FixtureAttribute* AddAttribute(AttributeType type, unsigned short channel, CAF::String const& name);
    // Null when the type is present or either channel is used; otherwise a new
    // 16-bit attribute (range 0..65535).
    FixtureAttribute* AddAttribute(AttributeType type, unsigned short coarse, unsigned short fine,
                                   CAF::String const& name);
    // Takes ownership without any test; the type index points to the newest.
    FixtureAttribute* AddAttribute(FixtureAttribute* attribute);
    FixtureAttribute* AddNewAttributeEntry(FixtureAttribute* attribute);
    // Replaces every attribute by copies of the entries; name and owner stay.
    void SetAttributes(AttributeEntryArray const& entries);

    // ---- queries
    FixtureAttribute* GetAttr(AttributeType type) const;
    bool HasAttributeOfType(AttributeType type) const { return mTypeIndex.count(type) != 0; }
    bool ChannelIsUsed(unsigned short channel) const;
    bool GetAttributeDefn(AttributeType type, AttributeDefnStruct* defn) const;
    // Shares the body of the attribute's effective list; empty when absent.
    AttributeValuesList GetValues(AttributeType type) const;
    std::set<std::int32_t> GetDefinedChannels() const;
    // The highest channel used; 0 when none is.
    unsigned int GetLastChannel() const;
    std::vector<AttributeType> GetDefinedAttrs() const;
    // "Pan(0, 1) Intensity(2) ": each attribute's type name and channels.
    std::string GetDefinedAttrsStr() const;
    AttributeEntryArray GetAttributes() const;
    // Writes a CR LF line per fault found against the mode's channel count.
    bool IntegrityTest(std::uint32_t numChannels, std::ostream& report) const;
    bool operator==(FixtureAttributes const& other) const;
    bool operator!=(FixtureAttributes const& other) const { return !(*this == other); }

    CAF::String const& GetName() const { return mName; }
    unsigned int GetCount() const { return mAttributeEntries.Count(); }
    FixtureAttribute* GetAt(unsigned int index) const { return mAttributeEntries[index]; }
    FixtureDefn* GetOwner() const { return mOwner; }
    void SetOwner(FixtureDefn* owner) { mOwner = owner; }

    // ---- persistence
    void Read(CAF::InStream& in);
    // The legacy attribute table of old fixture files, on a new, empty set.
    void ReadV2(CAF::InStream& in);
    void Write(CAF::OutStream& out) const;
    void FromJson(jsonxx::Object const& json);
    void ToJson(jsonxx::Object& json) const;

private:
    void DeleteAll();

    std::map<std::uint32_t, FixtureAttribute*> mTypeIndex;
    utl::IndirectArray<FixtureAttribute, utl::OwnsLifetimeManager<FixtureAttribute>> mAttributeEntries;
    CAF::String mName;
    FixtureDefn* mOwner = nullptr;
};

} // namespace lxe
