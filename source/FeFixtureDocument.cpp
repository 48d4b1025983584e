/*
 * Converts between a fixture class and the editable document. The constructor copies the class's
 * identity, modes and wheels. ToFixtureClass builds a new class from the document's current
 * contents. The wheel helpers keep wheel names and the attributes' wheel references in step. Modes
 * live in an indirect array and wheels in a stable array.
 */
#include "source/FeFixtureDocument.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "sys/StopWhen.h"

#include <algorithm>

namespace Fe {

FixtureDocument::FixtureDocument(lxe::FixtureClass const& fixtureClass)
    : mGuid(fixtureClass.mClassId), mGuidHistory(fixtureClass.mIdHistory), mOwner(fixtureClass.mUserName),
      mName(fixtureClass.mName.Str()), mManufacturer(fixtureClass.mManufacturer.Str())
{
    lxe::FixtureDefn const& defn = fixtureClass.mDefn;
    // A copy made off the window's thread may be stopped between modes.
    for (unsigned int i = 0; i < defn.GetModeCount(); ++i) {
        // A stop request raised here abandons construction before the next mode, so a stopped copy
        // can hold only the modes added so far.
        sys::ThrowIfStopAsked();
        AddMode(defn.GetMode(i));
    }
    // Only each entry's value is taken; the map key is not used here.
    for (auto const& named : defn.GetAttributeValueLists())
        mWheels.push_back(AttributeValuesList(named.second, 0, 255));
}

lxe::FixtureClass* FixtureDocument::ToFixtureClass() const
{
    lxe::FixtureDefn defn;
    // Modes are rebuilt in document order, each cell with its attributes and then the mode's
    // macros, so mode and cell indices match the document's.
    for (unsigned int m = 0; m < GetModeCount(); ++m) {
        Mode const& mode = *mModes[m];
        auto* modeDefn = new lxe::FixtureModeDefn(mode.mName, mode.mNumChannels);
        for (unsigned int c = 0; c < mode.GetCellCount(); ++c) {
            Cell const& cell = *mode.GetCell(c);
            auto* cellDefn = new lxe::FixtureCellDefn(&defn, cell.mName);
            for (Attribute const& attribute : cell.mAttributes)
                cellDefn->GetAttributeSet()->AddAttribute(attribute.ToFixtureAttribute().release());
            modeDefn->AddCell(cellDefn);
        }
        for (auto const& named : mode.mMacros)
            modeDefn->AddMacro(named.second);
        defn.Add(modeDefn);
    }
    // Wheels of one name are all kept; the check reports them.
    for (AttributeValuesList const& wheel : mWheels)
        defn.Append(wheel.ToAttributeValuesList());
    // A class is still produced when the check fails, only flagged. For example, a fixture without
    // a manufacturer yields a class carrying kFixtureFlagIntegrityFailed.
    const lxe::FixtureFlags flags = IntegrityCheck() ? 0 : lxe::kFixtureFlagIntegrityFailed;
    return new lxe::FixtureClass(mGuid, mGuidHistory, flags, mOwner, mName, mManufacturer, defn);
}

void FixtureDocument::RemoveMode(unsigned int index)
{
    KS_ASSERT(index < mModes.Count());
    // Detaches exactly the one mode at the index.
    mModes.DetachRange(index, index + 1, true);
}

void FixtureDocument::AddMode(lxe::FixtureModeDefn const* defn)
{
    mModes.Add(new Mode(defn));
}

AttributeValuesList* FixtureDocument::Add(AttributeValuesList const& wheel)
{
    // push_back returns the stored element, whose address stays valid while other wheels are added
    // or removed.
    return &mWheels.push_back(wheel);
}

void FixtureDocument::RemoveAttributeValues(int index)
{
    KS_ASSERT(index >= 0);
    // The assertion rejects a negative index before the conversion to size_t would turn it into a
    // huge one.
    mWheels.erase(std::size_t(index));
}

AttributeValuesList* FixtureDocument::GetAttributeValueListAt(int index)
{
    KS_ASSERT(index >= 0);
    return &mWheels[std::size_t(index)];
}

std::set<CAF::String> FixtureDocument::GetAttributeValueListNames() const
{
    // Being a set, duplicate names appear once; GetRepeatedWheelNames is what finds them.
    std::set<CAF::String> names;
    for (AttributeValuesList const& wheel : mWheels)
        names.insert(wheel.mName);
    return names;
}

bool FixtureDocument::RenameWheel(AttributeValuesList& wheel, CAF::String const& name)
{
    // Counts the wheels other than the one being renamed that carry the name, so renaming a wheel
    // to its own name succeeds.
    auto const others = [&](CAF::String const& wanted) {
        return std::count_if(mWheels.begin(), mWheels.end(), [&](AttributeValuesList const& other) {
            return &other != &wheel && other.mName == wanted;
        });
    };
    // Refused when another wheel holds the name; nothing changes then.
    if (others(name) > 0)
        return false;
    const CAF::String old = wheel.mName;
    wheel.mName = name;
    // An empty reference means no wheel: it never names one.
    if (old.Len() == 0 || others(old) > 0)
        return true;
    // Every attribute in every cell of every mode that refers to the old name is pointed at the
    // new one.
    for (unsigned int m = 0; m < GetModeCount(); ++m) {
        Mode& mode = *mModes[m];
        for (unsigned int c = 0; c < mode.GetCellCount(); ++c) {
            for (Attribute& attribute : mode.GetCell(c)->mAttributes) {
                if (attribute.mWheelRef == old)
                    attribute.mWheelRef = name;
            }
        }
    }
    return true;
}

std::set<CAF::String> FixtureDocument::GetRepeatedWheelNames() const
{
    std::set<CAF::String> seen;
    std::set<CAF::String> repeated;
    for (AttributeValuesList const& wheel : mWheels) {
        // insert reports false on the second and later occurrences, so a name seen three times is
        // still listed once.
        if (!seen.insert(wheel.mName).second)
            repeated.insert(wheel.mName);
    }
    return repeated;
}

} // namespace Fe
