#pragma once

// What the editor document's tests share: fixture classes built through the
// model's own API, so that every channel, range and reference is exact.

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/QtText.h"
#include "source/FixtureEditorDataStructures.h"
#include "util/COMPtr.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fe_test {

inline constexpr char kClassId[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
inline constexpr char kOldClassId[] = "{11111111-2222-3333-4444-555555555555}";

// A free-standing fixture attribute; a non-empty reference names a wheel.
inline lxe::FixtureAttribute* MakeAttribute(std::uint32_t type, unsigned count, unsigned short coarse,
                                            unsigned short fine, char const* name = "",
                                            char const* wheelRef = "", unsigned short lo = 0,
                                            unsigned short hi = 255)
{
    return new lxe::FixtureAttribute(
        type, count, coarse, fine, CAF::String(name), lo, hi, CAF::String(wheelRef));
}

inline lxe::AttributeValuesList MakeList(char const* name, std::vector<lxe::AttrValueRange> const& ranges)
{
    lxe::AttributeValuesList list;
    list.SetName(CAF::String(name));
    for (lxe::AttrValueRange const& range : ranges)
        list.Add(range);
    return list;
}

inline lxe::AttrValueRange ColourRange(unsigned short lo, unsigned short hi, char const* text,
                                       std::uint32_t argb)
{
    utl::Colour colour(argb);
    return lxe::AttrValueRange(lo, hi, CAF::String(text), colour);
}

// Appends a cell of the attributes to the mode.
inline void AddCell(lxe::FixtureDefn& defn, lxe::FixtureModeDefn& mode, char const* name,
                    std::vector<lxe::FixtureAttribute*> const& attributes)
{
    auto* cell = new lxe::FixtureCellDefn(&defn, CAF::String(name));
    for (lxe::FixtureAttribute* attribute : attributes)
        cell->GetAttributeSet()->AddAttribute(attribute);
    mode.AddCell(cell);
}

inline COMPtr<lxe::FixtureClass> Adopt(lxe::FixtureClass* fixtureClass)
{
    return COMPtr<lxe::FixtureClass>(fixtureClass);
}

inline COMPtr<lxe::FixtureClass> MakeClass(lxe::FixtureDefn const& defn, lxe::FixtureFlags flags = 0)
{
    std::vector<sys::ClassId> history{sys::ClassId(kOldClassId)};
    return Adopt(new lxe::FixtureClass(sys::ClassId(kClassId),
                                       history,
                                       flags,
                                       "ann@example.com",
                                       CAF::String("Spot 1"),
                                       CAF::String("Acme"),
                                       defn));
}

// The class's fixture JSON, which holds everything a class stores.
inline std::string Json(lxe::FixtureClass const& fixtureClass)
{
    return fixtureClass.JsonText();
}

inline std::string Report(Fe::Fixture const& fixture)
{
    std::ostringstream report;
    fixture.IntegrityCheck(report);
    return report.str();
}

inline std::string Utf8(CAF::String const& text)
{
    return text.utf8StdString();
}

// A named fixture of one named mode whose cells are given.
inline std::unique_ptr<Fe::Fixture> FixtureWithMode(unsigned numChannels = 0)
{
    auto fixture = std::make_unique<Fe::Fixture>("ann@example.com");
    fixture->mName = CAF::String("Spot");
    fixture->mManufacturer = CAF::String("Acme");
    auto* mode = new Fe::Mode(CAF::String("Basic"));
    mode->mNumChannels = numChannels;
    fixture->mModes.Add(mode);
    return fixture;
}

inline Fe::Attribute Channels(std::uint32_t type, int count, int coarse, int fine = Fe::kNoChannel)
{
    Fe::Attribute attribute(type);
    attribute.Set(type, count, coarse, fine);
    return attribute;
}

using Bounds = std::vector<std::pair<int, int>>;

// A list of ranges "r" with these bounds, from 0 to the high value.
inline Fe::AttributeValuesList ListOf(Bounds const& bounds, std::uint16_t low = 0, std::uint16_t high = 255)
{
    Fe::AttributeValuesList list;
    list.mLowValue = low;
    list.mHighValue = high;
    for (auto const& [lo, hi] : bounds)
        list.mRanges.push_back(lxe::AttrValueRange(std::uint16_t(lo), std::uint16_t(hi), CAF::String("r")));
    return list;
}

inline Bounds BoundsOf(Fe::AttributeValuesList const& list)
{
    Bounds bounds;
    for (lxe::AttrValueRange const& range : list.mRanges)
        bounds.emplace_back(range.GetDmxLo(), range.GetDmxHi());
    return bounds;
}

// An empty wheel of that name.
inline Fe::AttributeValuesList Wheel(char const* name)
{
    Fe::AttributeValuesList wheel;
    wheel.mName = CAF::String(name);
    return wheel;
}

inline Fe::Cell* CellOf(std::vector<Fe::Attribute> const& attributes, char const* name = "Main")
{
    auto* cell = new Fe::Cell(CAF::String(name), 0);
    for (Fe::Attribute const& attribute : attributes)
        cell->mAttributes.push_back(attribute);
    return cell;
}

using WheelSlotNames = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Each wheel's name and slot names, in document order.
inline WheelSlotNames WheelSlots(Fe::Fixture const& fixture)
{
    WheelSlotNames wheels;
    for (int w = 0; w < fixture.GetAttributeValueListCount(); ++w) {
        Fe::AttributeValuesList const& wheel = fixture.mWheels[std::size_t(w)];
        std::vector<std::string> names;
        for (lxe::AttrValueRange const& range : wheel.mRanges)
            names.push_back(Utf8(range.GetDescription()));
        wheels.emplace_back(Utf8(wheel.mName), names);
    }
    return wheels;
}

// The wheels of the file that WriteTwoWheelsOfOneName writes.
inline WheelSlotNames const kTwoGoboWheels = {{"Gobos", {"Open", "Star"}}, {"Gobos", {"Dots"}}};

using ClassWriter = bool (lxe::FixtureClass::*)(CAF::String const&) const;

// A fixture file as another program could write it: this program's writer
// writes the wheels "Gobos" and "Gobot" and a gobo attribute naming "Gobos",
// then "Gobot" becomes "Gobos" in the bytes. False when that could not be done.
inline bool WriteTwoWheelsOfOneName(QString const& path, ClassWriter write)
{
    lxe::FixtureDefn defn;
    defn.Add(MakeList(
        "Gobos",
        {lxe::AttrValueRange(0, 9, CAF::String("Open")), lxe::AttrValueRange(10, 19, CAF::String("Star"))}));
    defn.Add(MakeList("Gobot", {lxe::AttrValueRange(0, 127, CAF::String("Dots"))}));
    auto* mode = new lxe::FixtureModeDefn(CAF::String("Basic"), 0);
    AddCell(defn, *mode, "Beam", {MakeAttribute(8, 1, 0, 0, "Gobo", "Gobos")});
    defn.Add(mode);
    if (!((*MakeClass(defn)).*write)(lxe::FromQString(path)))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    // The name as UTF-8 text (JSON) and as little-endian UTF-16 units (the binary stream).
    const QByteArray utf8("Gobot");
    const QByteArray utf16("G\0o\0b\0o\0t\0", 10);
    if (bytes.count(utf8) + bytes.count(utf16) != 1)
        return false;
    bytes.replace(utf8, "Gobos").replace(utf16, QByteArray("G\0o\0b\0o\0s\0", 10));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace fe_test
