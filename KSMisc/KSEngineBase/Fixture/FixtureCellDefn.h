#pragma once

// lxe::FixtureCellDefn: one cell of a mode (a separately controlled part of a
// fixture): a name, a hidden flag and the cell's attribute set, which it owns.
// Its capability tests, by attribute type name, give the mode its default type.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/FixtureAttributes.h"
#include "json++/jsonxx.h"

#include <memory>
#include <set>

namespace lxe {

class FixtureDefn;

class FixtureCellDefn {
public:
    FixtureCellDefn();
    FixtureCellDefn(FixtureDefn* owner, CAF::String const& name);
    // No owner; a copy of the attribute set, the same name and hidden flag.
    FixtureCellDefn(FixtureCellDefn const& other);
    // Throw CAF::XCAF and jsonxx::cjj::XJson for unreadable content.
    FixtureCellDefn(FixtureDefn* owner, CAF::InStream& in);
    FixtureCellDefn(FixtureDefn* owner, jsonxx::Object const& json);
    // Takes ownership of the set; the set's own owner is not touched.
    FixtureCellDefn(FixtureDefn* owner, FixtureAttributes* attributes);
    FixtureCellDefn& operator=(FixtureCellDefn const&) = delete;
    ~FixtureCellDefn();

    // Sets the owner of the cell and of its attribute set.
    void SetOwner(FixtureDefn* owner);
    void SetName(CAF::String const& name) { mName = name; }
    void SetHidden(bool hidden) { mHidden = hidden; }

    // Only on a cell being made from a stream or JSON (it has no set yet).
    void Read(CAF::InStream& in);
    void Write(CAF::OutStream& out) const;
    void FromJson(jsonxx::Object const& json);
    void ToJson(jsonxx::Object& json) const;

    std::set<std::int32_t> GetDefinedChannels() const { return mAttributes->GetDefinedChannels(); }
    // Whether an attribute's type is named exactly so.
    bool HasAttribute(CAF::String const& typeName) const;
    bool CanWash() const;
    bool CanMove() const;
    bool CanSpot() const;
    bool CanFX() const;
    bool CanStrobe() const;
    bool CanSmoke() const;
    bool CanLaser() const;

    // Equal attribute sets; names and hidden flags take no part.
    bool operator==(FixtureCellDefn const& other) const;
    bool operator!=(FixtureCellDefn const& other) const { return !(*this == other); }

    CAF::String const& GetName() const { return mName; }
    bool IsHidden() const { return mHidden; }
    FixtureAttributes* GetAttributeSet() const { return mAttributes.get(); }
    FixtureDefn* GetOwner() const { return mOwner; }

private:
    bool NameContains(char const* lowerText) const;
    void HideMasterCell();

    FixtureDefn* mOwner = nullptr;
    std::unique_ptr<FixtureAttributes> mAttributes;
    CAF::String mName;
    bool mHidden = false;
};

} // namespace lxe
