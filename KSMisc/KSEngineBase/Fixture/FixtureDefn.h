#pragma once

// lxe::FixtureDefn: the root of a fixture's definition tree: the named value
// lists (wheels) that attributes of every mode refer to by name, and the modes
// in order, which it owns. It is the owner of its modes, their cells and their
// attribute sets, so that references resolve here.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/AttributeValuesList.h"
#include "KSEngineBase/Fixture/FixtureModeDefn.h"
#include "json++/jsonxx.h"
#include "util/IndirectArray.h"

#include <iosfwd>
#include <map>
#include <vector>

namespace lxe {

class FixtureDefn {
public:
    // In name order; lists of one name in the order they were appended, so a
    // file that holds two of one name keeps both.
    using ValueLists = std::multimap<CAF::String, AttributeValuesList>;

    FixtureDefn();
    // Shares the list bodies, copies the modes and owns the copies.
    FixtureDefn(FixtureDefn const& other);
    // One mode of one unnamed cell built from the entries.
    explicit FixtureDefn(AttributeEntryArray const& entries);
    FixtureDefn& operator=(FixtureDefn const&) = delete;
    ~FixtureDefn();

    // ---- persistence (into an empty definition)
    // Throws CAF::XCAF for unreadable records.
    void Read(CAF::InStream& in);
    void ReadV2(CAF::InStream& in);
    void ReadV3(CAF::InStream& in);
    void Write(CAF::OutStream& out) const;
    // The value lists ("Attributes") are read before the modes, so that
    // references to them resolve. Throws jsonxx::cjj::XJson for bad content.
    void FromJson(jsonxx::Object const& json);
    void ToJson(jsonxx::Object& json) const;

    // ---- modes; numbers out of range give null, false or 0
    unsigned int GetModeCount() const { return mModes.Count(); }
    FixtureModeDefn* GetMode(unsigned int mode) const;
    unsigned int GetNumDmxChannels(unsigned int mode) const;
    FixtureAttributes* GetAttributes(unsigned int mode, unsigned int cell) const;
    AttributeValuesList GetAttributeValues(unsigned int mode, unsigned int cell, AttributeType type) const;
    bool GetAttributeDefn(unsigned int mode, unsigned int cell, AttributeType type,
                          AttributeDefnStruct* defn) const;
    FixtureMacro const* GetMacro(unsigned int mode, CAF::String const& name) const;
    // Takes the mode and becomes its owner.
    void Add(FixtureModeDefn* mode);
    // The index must be in range.
    void RemoveMode(int mode);

    // ---- value lists
    // Stores the list under its name, replacing every list of that name; the
    // body is shared.
    void Add(AttributeValuesList const& list);
    // Stores the list after those already held, also after lists of its name.
    void Append(AttributeValuesList const& list);
    // Of lists of one name the last appended answers: references resolve as
    // they did when a later list replaced an earlier one on reading.
    AttributeValuesList const* LookupAttributeValues(CAF::String const& name) const;
    AttributeValuesList* LookupAttributeValues(CAF::String const& name);
    // The same lookup over lists handed out by GetAttributeValueLists.
    static AttributeValuesList const* FindList(ValueLists const& lists, CAF::String const& name);
    std::vector<CAF::String> GetAttributeValueListNames() const;
    // Empty for a position out of range.
    CAF::String GetAttributeValueListNameAt(int index) const;
    ValueLists const& GetAttributeValueLists() const { return mAttributeValueLists; }
    // Replaces every list; the bodies are shared.
    void SetAttributeValueLists(ValueLists const& lists) { mAttributeValueLists = lists; }

    // Writes the report of every mode, lines ended by CR LF.
    bool IntegrityCheck(std::ostream& report) const;
    bool operator==(FixtureDefn const& other) const;
    bool operator!=(FixtureDefn const& other) const { return !(*this == other); }

private:
    void ReadValueLists(CAF::InStream& in);
    void AddModeOfSet(FixtureAttributes* attributes);
    void NameUnnamedModes();

    ValueLists mAttributeValueLists;
    utl::IndirectArray<FixtureModeDefn, utl::OwnsLifetimeManager<FixtureModeDefn>> mModes;
};

} // namespace lxe
