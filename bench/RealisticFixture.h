/*
 * Builds benchmark fixtures as JSON text, and as fixture classes made from that text.
 * RealisticFixtureJson assembles the whole object. Cell supplies each cell's eight attributes.
 * ValueList and ValueRange supply the named value lists those attributes point at by name through
 * ListName. RealisticFixture hands the finished text to a new FixtureClass; the helpers keep no
 * state, so every call builds everything afresh.
 */
#pragma once

// The fixtures of the workspace and start-up benchmarks, shaped as users'
// fixtures are: 3 modes x 4 cells x 8 attributes, each attribute naming its
// value list: the wheel of 16 slots for the first, lists of 3 ranges for the
// others. About 64 KB each in the workspace file.

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "json++/jsonxx.h"
#include "util/COMPtr.h"

#include <cstdio>
#include <string>

namespace ks::bench {

inline jsonxx::Object ValueRange(int low, int high, std::string const& description)
{
    jsonxx::Object range;
    range << "DmxLo" << low << "DmxHi" << high << "Description" << description << "Colour"
          << "#ff8000"
          << "CefCommand" << 89 << "Invert" << false;
    return range;
}

inline jsonxx::Object ValueList(std::string const& name, int ranges)
{
    jsonxx::Array values;
    // Splits 0-255 into `ranges` spans by integer division, and the last span always ends at 255:
    // with 3 ranges they are 0-84, 85-169 and 170-255.
    for (int r = 0; r < ranges; ++r)
        values << ValueRange(r * 256 / ranges, (r + 1) * 256 / ranges - 1, name + " step " + std::to_string(r));
    jsonxx::Object list;
    list << "Name" << name << "Values" << std::move(values);
    return list;
}

inline std::string ListName(int attribute)
{
    // The same name labels list a in RealisticFixtureJson and attribute a's AttrRef in Cell, so
    // the two must stay in step.
    return attribute == 0 ? "Wheel" : "List " + std::to_string(attribute);
}

inline jsonxx::Object Cell(int cell)
{
    jsonxx::Array attributes;
    for (int a = 0; a < 8; ++a) {
        // Eight channels per cell: cell 3, attribute 7 takes channel 31, so the four cells fill
        // exactly the mode's 32 dmxchannels.
        const int channel = cell * 8 + a;
        jsonxx::Object values;
        values << "AttrRef" << ListName(a);
        jsonxx::Object attribute;
        attribute << "Type" << a + 1 << "NumberChans" << 1 << "Course" << channel << "Fine" << 0 << "DmxLo" << 0
                  << "DmxHi" << 255 << "AttrName"
                  << "Attribute " + std::to_string(a) << "Values" << std::move(values);
        attributes << std::move(attribute);
    }
    jsonxx::Object set;
    set << "Name"
        << ""
        << "Attributes" << std::move(attributes);
    jsonxx::Object object;
    object << "cellname"
           << "Cell " + std::to_string(cell + 1) << "hidden" << false << "attributes" << std::move(set);
    return object;
}

// Fixture `number` of a maker among `makers`.
inline std::string RealisticFixtureJson(int number, int makers)
{
    jsonxx::Array modes;
    for (int m = 0; m < 3; ++m) {
        jsonxx::Array cells;
        for (int c = 0; c < 4; ++c)
            cells << Cell(c);
        jsonxx::Object mode;
        mode << "name"
             << "Mode " + std::to_string(m + 1) << "dmxchannels" << 32 << "FixtureMacros" << jsonxx::Array()
             << "compartments" << std::move(cells);
        modes << std::move(mode);
    }
    jsonxx::Array lists;
    // The wheel gets 16 ranges of 16 values each (0-15, 16-31 and so on), and the other seven
    // lists get 3 ranges each.
    for (int a = 0; a < 8; ++a)
        lists << ValueList(ListName(a), a == 0 ? 16 : 3);
    jsonxx::Object defn;
    defn << "Attributes" << std::move(lists) << "Modes1" << std::move(modes);
    char guid[64];
    // The fixture number fills the GUID's first eight hex digits, so each number gives its own Id:
    // 26 gives {0000001A-0000-4000-8000-000000000000}.
    std::snprintf(guid, sizeof guid, "{%08X-0000-4000-8000-000000000000}", static_cast<unsigned>(number));
    jsonxx::Object fixture;
    // makers must be nonzero for the modulo; fixture 57 among 50 makers gets "Maker 7".
    fixture << "Id" << std::string(guid) << "IdHistory" << jsonxx::Array() << "UserName"
            << "ann@example.com"
            << "Flags" << 0 << "Manu"
            << "Maker " + std::to_string(number % makers) << "Name"
            << "Fixture " + std::to_string(number) << "AddressMode"
            << "Fixture"
            << "NumComp"
            << "1"
            << "Attributes" << std::move(defn);
    return fixture.json();
}

inline COMPtr<lxe::FixtureClass> RealisticFixture(int number, int makers)
{
    return COMPtr<lxe::FixtureClass>(new lxe::FixtureClass(CAF::String(RealisticFixtureJson(number, makers)), 0));
}

} // namespace ks::bench
