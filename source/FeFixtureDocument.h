#pragma once

// Fe::FixtureDocument: what an editable fixture holds, and what is made of
// it: its identity, names, modes and wheels (the named value lists
// attributes refer to), its integrity check and the class it turns back
// into. Modes and wheels stay at their addresses while the lists change,
// since panels and tree nodes point at them. It touches nothing of Qt's, so
// that a save's worker can hold one (Fe::FlatCopy); the window's fixtures
// are Fe::Fixture.

#include "CAF/String/CAFString.h"
#include "source/FeAttributeValuesList.h"
#include "source/FeDataItem.h"
#include "source/FeMode.h"
#include "source/FeStableArray.h"
#include "sys/ClassId.h"
#include "util/IndirectArray.h"

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

namespace lxe {
class FixtureClass;
class FixtureModeDefn;
} // namespace lxe

namespace Fe {

class FixtureDocument : public FixtureEditorDataItem {
public:
    using Modes = utl::IndirectArray<Mode, utl::OwnsLifetimeManager<Mode>>;
    using Wheels = StableArray<AttributeValuesList>;

    // No identity, names, modes or wheels.
    FixtureDocument() = default;
    explicit FixtureDocument(lxe::FixtureClass const& fixtureClass);
    FixtureDocument(FixtureDocument const&) = delete;
    FixtureDocument& operator=(FixtureDocument const&) = delete;

    int GetViewId() const override { return kViewFixture; }

    // A new class (reference count 0) that the caller takes over; flagged
    // integrity-failed when the check fails. The document is not changed.
    lxe::FixtureClass* ToFixtureClass() const;

    // The verdict alone, nothing written.
    bool IntegrityCheck() const;
    bool IntegrityCheck(std::ostream& report) const;

    unsigned int GetModeCount() const { return mModes.Count(); }
    // The index must be below the mode count.
    Mode* GetMode(unsigned int index) const { return mModes[index]; }
    void RemoveMode(unsigned int index);
    void AddMode(lxe::FixtureModeDefn const* defn);

    // Appends a copy; the copy stays at the returned address.
    AttributeValuesList* Add(AttributeValuesList const& wheel);
    // The index must be below the wheel count.
    void RemoveAttributeValues(int index);
    AttributeValuesList* GetAttributeValueListAt(int index);
    int GetAttributeValueListCount() const { return int(mWheels.size()); }
    std::set<CAF::String> GetAttributeValueListNames() const;
    // Gives the wheel (one of this fixture's) the name, unless another wheel
    // has it; the attributes that referred to the old name follow when that
    // name was the wheel's alone.
    bool RenameWheel(AttributeValuesList& wheel, CAF::String const& name);
    // The names that more than one wheel has, each once, in ascending order.
    std::set<CAF::String> GetRepeatedWheelNames() const;

    sys::ClassId mGuid;
    std::vector<sys::ClassId> mGuidHistory;
    std::string mOwner;
    CAF::String mName;
    CAF::String mManufacturer;
    // Declared before the wheels, so that the wheels go first.
    Modes mModes;
    Wheels mWheels;
};

} // namespace Fe
