#pragma once

// What the fixture class tests share: a small class in its JSON form, classes
// held by reference, and the bytes of their records.

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "util/COMPtr.h"

#include "RecordTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace fixture_test {

inline constexpr char kClassId[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
inline constexpr char kOldClassId[] = "{11111111-2222-3333-4444-555555555555}";

// The definition of a class: a gobo wheel and one mode of one cell.
inline constexpr char kDefinitionJson[] = R"({
    "Attributes": [{"Name": "Gobos", "Values": [{"DmxLo": 0, "DmxHi": 9, "Description": "Open",
                                                 "Colour": "#ff0000", "CefCommand": 54, "Invert": false}]}],
    "Modes1": [{"name": "Basic", "dmxchannels": 0,
                "compartments": [{"cellname": "Master", "hidden": false, "attributes": {"Name": "", "Attributes": [
                    {"Type": 1, "NumberChans": 1, "Course": 0, "Fine": 0, "AttrName": "Dim"},
                    {"Type": 8, "NumberChans": 2, "Course": 1, "Fine": 2, "Values": {"AttrRef": "Gobos"}}]}}]}]})";

// A whole class whose identity, owner and flags are all set.
inline std::string ClassJson()
{
    return std::string(R"({"Id": ")") + kClassId + R"(", "IdHistory": [")" + kOldClassId
        + R"("], "UserName": "ann@example.com", "Flags": 9, "Manu": "Acme", "Name": "Spot 1",)"
        + R"( "AddressMode": "Cell", "NumComp": "2", "Attributes": )" + kDefinitionJson + "}";
}

// Takes over a new class (count 0) or a null one.
inline COMPtr<lxe::FixtureClass> Adopt(lxe::FixtureClass* fixtureClass)
{
    return COMPtr<lxe::FixtureClass>(fixtureClass);
}

inline COMPtr<lxe::FixtureClass> FromJsonText(std::string const& json)
{
    return Adopt(new lxe::FixtureClass(CAF::String(json), 0));
}

// The bytes of the class's record, after the stream's header.
inline Bytes ClassRecord(lxe::FixtureClass const& fixtureClass, bool reduced)
{
    CAF::OutStream out = NewMemoryStream();
    fixtureClass.Write(out.GetStream(), reduced);
    unsigned int size = 0;
    auto const* data = static_cast<unsigned char const*>(out.GetBuffer(&size));
    return Bytes(data + 16, data + size);
}

inline std::string Utf8(ADJ::StringAdjuster const& text)
{
    return text.Str().utf8StdString();
}

} // namespace fixture_test
