#pragma once

// Fixture definitions as large as a cache takes (its bound is 8 MiB of stored
// text), in three shapes a real fixture grows into:
// - kManyModes: modes of 16 cells x 12 attributes (intensity, a colour wheel
//   by reference, pan and tilt pairs, a gobo list of 16 slots, strobe and
//   zoom lists), each mode with a shutter-open macro and three more;
// - kPixelModes: pixel bars, modes of 170 cells x 3 colour attributes (510
//   channels) without value lists: the most nodes per byte;
// - kManyWheels: two modes and many wheels of 48 described, coloured slots;
// - kLongLists: one cell of 16-bit attributes whose own lists have 4,096
//   described ranges each.
// The size is that of the class's stored form, its enciphered hexadecimal text.

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "json++/jsonxx.h"
#include "util/COMPtr.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace ks::test {

enum class LargeShape { kManyModes, kPixelModes, kManyWheels, kLongLists };

namespace large_definition {

inline jsonxx::Object Range(int low, int high, std::string const& description, bool coloured)
{
    jsonxx::Object range;
    range << "DmxLo" << low << "DmxHi" << high << "Description" << description;
    if (coloured) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%06x", unsigned(low * 0x10101) & 0xFFFFFFu);
        range << "Colour" << std::string(colour);
    }
    return range;
}

inline jsonxx::Object List(std::string const& name, int count, bool coloured)
{
    jsonxx::Array ranges;
    for (int s = 0; s < count; ++s)
        ranges << Range(
            s * 256 / count, (s + 1) * 256 / count - 1, name + " slot " + std::to_string(s + 1), coloured);
    jsonxx::Object list;
    list << "Name" << name << "Values" << ranges;
    return list;
}

// A one- or two-channel attribute from channel on, without a value list.
inline jsonxx::Object Attribute(int type, int channel, bool fine = false)
{
    jsonxx::Object attribute;
    attribute << "Type" << type << "NumberChans" << (fine ? 2 : 1) << "Course" << channel << "Fine"
              << (fine ? channel + 1 : 0) << "DmxLo" << 0 << "DmxHi" << (fine ? 65535 : 255) << "AttrName"
              << "";
    return attribute;
}

// values: its "Values" object, a list or a wheel reference.
inline jsonxx::Object Attribute(int type, int channel, jsonxx::Object const& values)
{
    jsonxx::Object attribute = Attribute(type, channel, false);
    attribute << "Values" << values;
    return attribute;
}

inline jsonxx::Object Cell(int index, jsonxx::Array const& attributes)
{
    jsonxx::Object set;
    set << "Name"
        << ""
        << "Attributes" << attributes;
    jsonxx::Object cell;
    cell << "cellname"
         << "Cell " + std::to_string(index + 1) << "hidden" << false << "attributes" << set;
    return cell;
}

inline jsonxx::Object Macro(std::string const& name, int states)
{
    static char const* const kTypes[] = {"Intensity", "Shutter", "Iris", "Zoom", "Focus", "Strobe"};
    jsonxx::Array list;
    for (int s = 0; s < states && s < 6; ++s)
        list << (jsonxx::Object() << "TypeName" << kTypes[s] << "Value" << 100 - 10 * s);
    return jsonxx::Object() << "Name" << name << "AttrStates" << list;
}

inline jsonxx::Object Mode(int number, jsonxx::Array const& cells, jsonxx::Array const& macros)
{
    jsonxx::Object mode;
    mode << "name"
         << "Mode " + std::to_string(number) << "dmxchannels" << 0 << "FixtureMacros" << macros
         << "compartments" << cells;
    return mode;
}

// 16 cells x 12 attributes on 16 channels each.
inline jsonxx::Object StudioMode(int number)
{
    jsonxx::Array cells;
    for (int c = 0; c < 16; ++c) {
        const int first = c * 16;
        jsonxx::Array attributes;
        attributes << Attribute(1, first, true)
                   << Attribute(2,
                                first + 2,
                                jsonxx::Object() << "AttrRef"
                                                 << "Colour Wheel")
                   << Attribute(3, first + 3, true) << Attribute(4, first + 5, true)
                   << Attribute(8, first + 7, List("Gobo", 16, false))
                   << Attribute(41, first + 8, List("Strobe", 6, false))
                   << Attribute(53, first + 9, List("Zoom", 4, false)) << Attribute(5, first + 10)
                   << Attribute(6, first + 11) << Attribute(7, first + 12, List("Prism", 5, false))
                   << Attribute(64, first + 13, List("Shutter", 8, false)) << Attribute(14, first + 14);
        cells << Cell(c, attributes);
    }
    jsonxx::Array macros;
    macros << Macro("KSON", 3) << Macro("Home", 6) << Macro("Lamp On", 1) << Macro("Reset", 2);
    return Mode(number, cells, macros);
}

inline jsonxx::Object PixelMode(int number)
{
    jsonxx::Array cells;
    for (int c = 0; c < 170; ++c) {
        jsonxx::Array attributes;
        for (int a = 0; a < 3; ++a)
            attributes << Attribute(14 + a, c * 3 + a);
        cells << Cell(c, attributes);
    }
    return Mode(number, cells, jsonxx::Array() << Macro("KSON", 1));
}

inline std::string Fixture(int number, jsonxx::Array const& modes, jsonxx::Array const& wheels)
{
    char guid[40];
    std::snprintf(guid, sizeof guid, "{5A1B2C3D-4E5F-4071-8293-%012X}", unsigned(number));
    jsonxx::Object defn;
    defn << "Attributes" << wheels << "Modes1" << modes;
    jsonxx::Object fixture;
    fixture << "Id" << std::string(guid) << "IdHistory" << jsonxx::Array() << "UserName"
            << "maker@example.com"
            << "Flags" << 0 << "Manu"
            << "Giant"
            << "Name"
            << "Large " + std::to_string(number) << "AddressMode"
            << "Fixture"
            << "NumComp"
            << "1"
            << "Attributes" << defn;
    return fixture.json();
}

} // namespace large_definition

// The JSON text of a fixture "Large <number>" of "Giant" in the shape, of about the given length.
inline std::string LargeDefinitionJson(LargeShape shape, std::size_t bytes, int number = 1)
{
    using namespace large_definition;
    jsonxx::Array modes;
    jsonxx::Array wheels;
    wheels << List("Colour Wheel", 24, true);
    std::size_t size = Fixture(number, modes, wheels).size();
    if (shape == LargeShape::kManyWheels) {
        modes << StudioMode(1) << PixelMode(2);
        size = Fixture(number, modes, wheels).size();
        for (int w = 1; size < bytes; ++w) {
            const jsonxx::Object wheel = List("Wheel " + std::to_string(w), 48, true);
            size += wheel.json().size() + 1;
            wheels << wheel;
        }
        return Fixture(number, modes, wheels);
    }
    if (shape == LargeShape::kLongLists) {
        // 16-bit attributes whose own lists name every sixteenth value.
        jsonxx::Array attributes;
        for (int a = 0; size < bytes; ++a) {
            jsonxx::Array ranges;
            for (int v = 0; v < 65536; v += 16)
                ranges << Range(v, v + 15, "Step " + std::to_string(v / 16), false);
            jsonxx::Object list;
            list << "Name"
                 << "Long " + std::to_string(a) << "Values" << ranges;
            jsonxx::Object attribute = Attribute(8 + a, 2 * a, true);
            attribute << "Values" << list;
            size += attribute.json().size() + 1;
            attributes << attribute;
        }
        modes << Mode(1, jsonxx::Array() << Cell(0, attributes), jsonxx::Array());
        return Fixture(number, modes, wheels);
    }
    for (int m = 1; size < bytes; ++m) {
        const jsonxx::Object mode = shape == LargeShape::kManyModes ? StudioMode(m) : PixelMode(m);
        size += mode.json().size() + 1;
        modes << mode;
    }
    return Fixture(number, modes, wheels);
}

// The class of that shape whose stored form is near the given length.
inline COMPtr<lxe::FixtureClass> LargeClass(LargeShape shape, std::size_t storedBytes, int number = 1)
{
    auto make = [shape, number](std::size_t jsonBytes) {
        return COMPtr<lxe::FixtureClass>(
            new lxe::FixtureClass(CAF::String(LargeDefinitionJson(shape, jsonBytes, number)), 0));
    };
    // The stored text grows in proportion: one trial gives the ratio.
    const std::size_t trial = storedBytes / 8;
    const double stored = double(make(trial)->AsEncryptedHex().utf8StdString().size());
    return make(std::size_t(double(trial) * double(storedBytes) / stored));
}

} // namespace ks::test
