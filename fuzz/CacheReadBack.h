#pragma once

// What the cache fuzz targets share: a small real class, and reading a cache
// back through every call the library makes of it. A class that reads must
// write out and read back as the same class.

#include "FuzzFramework.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/XLocalDB.h"
#include "util/COMPtr.h"

#include <string>

namespace fuzzing {

// What a class JSON needs; its enciphered form seeds the data column.
inline constexpr char kClassJson[] =
    R"({"Id": "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", "IdHistory": [], "UserName": "", "Flags": 9,)"
    R"( "Manu": "Acme", "Name": "Spot 1", "AddressMode": "Cell", "NumComp": "1", "Attributes": {)"
    R"("Attributes": [{"Name": "Gobos", "Values": [{"DmxLo": 0, "DmxHi": 9, "Description": "Open",)"
    R"( "Colour": "#ff0000", "CefCommand": 54, "Invert": false}]}], "Modes1": [{"name": "Basic",)"
    R"( "dmxchannels": 0, "compartments": [{"cellname": "Master", "hidden": false, "attributes": {)"
    R"("Name": "", "Attributes": [{"Type": 1, "NumberChans": 1, "Course": 0, "Fine": 0, "AttrName": "Dim"},)"
    R"( {"Type": 8, "NumberChans": 2, "Course": 1, "Fine": 2, "Values": {"AttrRef": "Gobos"}}]}}]}]}})";

// Made once, kept for the run.
inline lxe::FixtureClass& Template()
{
    static lxe::FixtureClass* const fixtureClass = [] {
        auto* made = new lxe::FixtureClass(CAF::String(kClassJson), 0);
        made->AddRef();
        return made;
    }();
    return *fixtureClass;
}

// A class read from the cache writes out and reads back as itself.
inline void CheckClass(COMPtr<IFixtureClass> const& found)
{
    if (!found.IsValid())
        return;
    auto const* fixtureClass = static_cast<lxe::FixtureClass const*>(found.operator->());
    const COMPtr<lxe::FixtureClass> back(
        new lxe::FixtureClass(lxe::kFixtureFormatEncipheredHex, fixtureClass->AsEncryptedHex(), 0));
    Check(back->JsonText() == fixtureClass->JsonText());
}

inline void ReadBack(lxe::LocalFixtureDB& db, std::string const& folder)
{
    for (sys::ClassId const& id : db.GetFixturesClassIds()) {
        CheckClass(db.GetClass(id));
        db.Exists(id);
    }
    for (lxe::FixtureIndexEntry const& entry : db.GetIndex()) {
        CheckClass(db.GetClass(entry.GetFixtureId()));
        CheckClass(db.GetClass(entry.GetRep()->GetClassId()));
    }
    for (lxe::ManufacturerIndexEntry const& maker : db.GetManufacturerIndex())
        db.GetIndex(maker.mId);
    db.GetMatchingModeIndex(Template().mDefn);
    unsigned int version = 0;
    db.GetManufacturesVersion(version);
    db.GetFixtureClassVersion(version);
    db.GetFixturesVersion(version);
    try {
        db.GetMaximumModVersion(version);
    } catch (lxe::XLocalDB const&) {
        // A version that cannot be read is reported so.
    }
    db.GenerateGUIDFile(folder + "/guids.txt");
}

} // namespace fuzzing
