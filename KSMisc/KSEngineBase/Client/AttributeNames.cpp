/*
 * Turns attribute type numbers into names and back, and gives each type a class. One source table
 * of rows, in type order, is split on first use into two lookup vectors: types below kFirstType2
 * go into the first and the rest into the second, so a row's index plus its table's first type is
 * its type. The name lookups, the reverse search and the 8192-entry class vector all read those
 * two vectors through Tables(). Types without a row fall back to the text "Attr" followed by the
 * number.
 */
#include "KSEngineBase/Client/AttributeNames.h"

#include "Base/Assert.h"
#include "util/Parse.h"

#include <cstring>
#include <iterator>
#include <string>

namespace lxe {
namespace {

// One source row, holding the type number, its display name and its class; it is copied into an
// AttrLookupEntry when the tables are built.
struct NameRow {
    std::uint32_t type;
    char const* name;
    std::uint32_t attrClass;
};

// Every named type, in type order: the only place the names are spelt.
constexpr NameRow kNameRows[] = {
    {0, "Undefined", 0},
    {1, "Intensity", 0},
    {2, "Color Wheel", 2},
    {3, "Pan", 1},
    {4, "Tilt", 1},
    {5, "Iris", 1},
    {6, "Focus", 3},
    {7, "Prism", 1},
    {8, "Gobo", 3},
    {9, "RGobo", 3},
    {10, "Diffuser", 3},
    {11, "Cyan", 2},
    {12, "Magenta", 2},
    {13, "Yellow", 2},
    {14, "Red", 2},
    {15, "Green", 2},
    {16, "Blue", 2},
    {17, "Speed", 1},
    {18, "Speed2", 1},
    {19, "Speed3", 1},
    {20, "Reset", 1},
    {21, "Reset2", 1},
    {22, "Reset3", 1},
    {23, "Index", 1},
    {24, "Index2", 1},
    {25, "Index3", 1},
    {26, "Gobo2", 1},
    {27, "Gobo3", 1},
    {28, "Gobo4", 1},
    {29, "RGobo2", 1},
    {30, "RGobo3", 1},
    {31, "RGobo4", 1},
    {32, "Prism2", 1},
    {33, "Prism3", 1},
    {34, "Prism4", 1},
    {35, "Fx", 1},
    {36, "Fx2", 1},
    {37, "Fx3", 1},
    {38, "Diffuser2", 3},
    {39, "Diffuser3", 3},
    {40, "Diffuser4", 3},
    {41, "Strobe", 1},
    {42, "Strobe2", 1},
    {43, "Strobe3", 1},
    {44, "Color Wheel 2", 2},
    {45, "Color Wheel 3", 2},
    {46, "Color Wheel 4", 2},
    {47, "Iris2", 1},
    {48, "Iris3", 1},
    {49, "Iris4", 1},
    {50, "Focus2", 3},
    {51, "Focus3", 3},
    {52, "Focus4", 3},
    {53, "Zoom", 1},
    {54, "Zoom2", 1},
    {55, "Zoom3", 1},
    {56, "X", 1},
    {57, "Y", 1},
    {58, "Z", 1},
    {59, "Theta", 1},
    {60, "Smoke", 1},
    {61, "Smoke2", 1},
    {62, "Slide", 1},
    {63, "Slide2", 1},
    {64, "Shutter", 1},
    {65, "Shutter2", 1},
    {66, "Shutter3", 1},
    {67, "Shutter4", 1},
    {68, "Shutter1A", 1},
    {69, "Shutter1B", 1},
    {70, "Shutter2A", 1},
    {71, "Shutter2B", 1},
    {72, "Shutter3A", 1},
    {73, "Shutter3B", 1},
    {74, "Shutter4A", 1},
    {75, "Shutter4B", 1},
    {76, "AutoP1", 1},
    {77, "AutoP2", 1},
    {78, "AutoP3", 1},
    {79, "AutoP4", 1},
    {80, "CheckSum", 1},
    {81, "Checksum2", 1},
    {82, "Attribute 1", 1},
    {83, "Attribute 2", 1},
    {84, "Attribute 3", 1},
    {85, "Attribute 4", 1},
    {86, "Movement", 1},
    {87, "White", 2},
    {88, "Macro", 1},
    {89, "Macro1", 1},
    {90, "Macro2", 1},
    {91, "Macro3", 1},
    {92, "Macro4", 1},
    {93, "Macro5", 1},
    {94, "Macro6", 1},
    {95, "Macro7", 1},
    {96, "Macro8", 1},
    {97, "Macro9", 1},
    {98, "Macro10", 1},
    {99, "Gobo5", 1},
    {100, "Gobo6", 1},
    {101, "Gobo7", 1},
    {102, "Gobo8", 1},
    {103, "Gobo9", 1},
    {104, "Gobo10", 1},
    {105, "Amber", 2},
    {106, "UV", 2},
    {107, "RGobo5", 1},
    {108, "RGobo6", 1},
    {109, "RGobo7", 1},
    {110, "RGobo8", 1},
    {111, "RGobo9", 1},
    {255, "EffectIntensity", 1},
    {256, "Attribute 5", 1},
    {257, "Attribute 6", 1},
    {258, "Attribute 7", 1},
    {259, "Attribute 8", 1},
    {260, "Attribute 9", 1},
    {261, "Attribute 10", 1},
    {262, "Attribute 11", 1},
    {263, "Attribute 12", 1},
    {264, "Attribute 13", 1},
    {265, "Attribute 14", 1},
    {266, "Attribute 15", 1},
    {267, "Attribute 16", 1},
    {268, "Attribute 17", 1},
    {269, "Attribute 18", 1},
    {270, "Attribute 19", 1},
    {271, "Attribute 20", 1},
    {272, "Attribute 21", 1},
    {273, "Attribute 22", 1},
    {274, "Attribute 23", 1},
    {275, "Attribute 24", 1},
    {276, "Attribute 25", 1},
    {277, "Attribute 26", 1},
    {278, "Attribute 27", 1},
    {279, "Attribute 28", 1},
    {280, "Attribute 29", 1},
    {281, "Attribute 30", 1},
};

// Row counts of the two tables: 112 rows for types 0 to 111 and 27 for types 255 to 281. The
// static_assert ties their sum to the source table.
constexpr std::uint32_t kTable1Size = 112;
constexpr std::uint32_t kTable2Size = 27;
static_assert(std::size(kNameRows) == kTable1Size + kTable2Size, "every named type has a row");

constexpr char kAttrPrefix[] = "Attr";
// sizeof counts the terminating null, so the prefix length is 4.
constexpr std::size_t kAttrPrefixLength = sizeof(kAttrPrefix) - 1;

// Holds the two built vectors; only Tables() constructs one.
struct NameTables {
    std::vector<AttributeNames::AttrLookupEntry> lookup1;
    std::vector<AttributeNames::AttrLookupEntry> lookup2;

    NameTables()
    {
        for (NameRow const& row : kNameRows) {
            // Rows go to the second table from kFirstType2 on. The assert below requires each
            // row's type to equal its table's first type plus its position, so a gap or an
            // out-of-order row stops a checked build; for example, row 255 must land at index 0 of
            // lookup2.
            auto& table = row.type < AttributeNames::kFirstType2 ? lookup1 : lookup2;
            const std::uint32_t first =
                row.type < AttributeNames::kFirstType2 ? 0 : AttributeNames::kFirstType2;
            KS_ASSERT(row.type == first + table.size());
            table.push_back({CAF::String(row.name), row.attrClass});
        }
        KS_ASSERT(lookup1.size() == kTable1Size && lookup2.size() == kTable2Size);
    }
};

// Built on first use, so static initialisers of other units may already ask.
NameTables const& Tables()
{
    // A function-local static is built once, and the language makes concurrent first calls wait
    // for it, so no reader sees a half-built table.
    static const NameTables tables;
    return tables;
}

// The unit's static initialiser builds the tables before main.
[[maybe_unused]] NameTables const& gBuiltBeforeMain = Tables();

} // namespace

// Both accessors build the tables on first use through Tables().
std::vector<AttributeNames::AttrLookupEntry> const& AttributeNames::GetAttrLookup1()
{
    return Tables().lookup1;
}

std::vector<AttributeNames::AttrLookupEntry> const& AttributeNames::GetAttrLookup2()
{
    return Tables().lookup2;
}

CAF::String AttributeNames::GetDefaultAttributeName(AttributeType type)
{
    NameTables const& tables = Tables();
    // Type 5 is below 112 and reads lookup1[5], "Iris".
    if (type < tables.lookup1.size())
        return tables.lookup1[type].mName;
    // The first test keeps the unsigned subtraction from wrapping. Type 256 reads lookup2[1],
    // "Attribute 5", while type 200 falls through to the text form.
    if (type >= kFirstType2 && type - kFirstType2 < tables.lookup2.size())
        return tables.lookup2[type - kFirstType2].mName;
    // Types with no row print as signed numbers: type 300 gives "Attr300", and 0xFFFFFFFF gives
    // "Attr-1".
    const std::string text = kAttrPrefix + std::to_string(static_cast<std::int32_t>(std::uint32_t(type)));
    return CAF::String(text.c_str());
}

AttributeType AttributeNames::GetTypeFromName(char const* name)
{
    const CAF::String text(name);
    NameTables const& tables = Tables();
    // A linear, case-sensitive scan of the 139 rows in table order; "Gobo2" returns 26.
    for (std::uint32_t i = 0; i < tables.lookup1.size(); ++i) {
        if (tables.lookup1[i].mName == text)
            return i;
    }
    for (std::uint32_t i = 0; i < tables.lookup2.size(); ++i) {
        if (tables.lookup2[i].mName == text)
            return kFirstType2 + i;
    }
    // Table names that begin with "Attr", such as "Attribute 1", are found by the scans above
    // first, so only other texts reach this branch. The length test needs at least one character
    // after the prefix, so "Attr" alone gives 0. "Attr300" gives 300, and "Attr-1" parses as -1,
    // which the cast turns into 0xFFFFFFFF.
    if (name != nullptr && std::strlen(name) > kAttrPrefixLength
        && std::strncmp(name, kAttrPrefix, kAttrPrefixLength) == 0) {
        // Every number, so each type's "Attr" name reads back as that type.
        return static_cast<std::uint32_t>(utl::Parse::AtoiSaturated(name + kAttrPrefixLength));
    }
    // Unknown text falls back to type 0, which the table names "Undefined".
    return 0;
}

std::vector<std::uint32_t> const& AttributeNames::GetAttrLookup()
{
    // Built once on first call. Every index starts as class 1, then the first table's classes
    // overwrite indexes 0 to 111. Indexes from 112 on keep 1, which also matches every row of the
    // second table.
    static const std::vector<std::uint32_t> lookup = [] {
        std::vector<std::uint32_t> classes(kClassLookupSize, 1);
        std::vector<AttrLookupEntry> const& table1 = GetAttrLookup1();
        for (std::size_t i = 0; i < table1.size(); ++i)
            classes[i] = table1[i].mClass;
        return classes;
    }();
    return lookup;
}

} // namespace lxe
