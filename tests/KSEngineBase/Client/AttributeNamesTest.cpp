/*
 * Checks conversion between attribute type numbers and names. Two name tables cover types 0 to 111
 * and 255 to 281, and any other number uses the form "Attr" followed by the number. Name and
 * TypeOf wrap AttributeType's ToString and FromString, so cases compare plain strings and numbers.
 * Further tests cover the list of offered types and the class lookup.
 */
#include "KSEngineBase/Client/AttributeNames.h"
#include "KSEngineBase/Client/AttributeType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using lxe::AttributeNames;
using lxe::AttributeType;

std::string Name(std::uint32_t type)
{
    return AttributeType(type).ToString().utf8StdString();
}

std::uint32_t TypeOf(const char* name)
{
    return AttributeType::FromString(CAF::String(name));
}

TEST(AttributeNamesTest, TypesAndNames)
{
    struct Case {
        const char* name;
        std::uint32_t type;
        const char* text;
    };
    // Numbers outside the tables print as signed 32-bit values, so 4294967295 prints as Attr-1 and
    // 2147483648 as Attr-2147483648.
    const Case kCases[] = {
        {"first", 0, "Undefined"},
        {"blank in name", 44, "Color Wheel 2"},
        {"last of first table", 111, "RGobo9"},
        {"after first table", 112, "Attr112"},
        {"before second table", 254, "Attr254"},
        {"first of second table", 255, "EffectIntensity"},
        {"last of second table", 281, "Attribute 30"},
        {"after second table", 282, "Attr282"},
        {"signed text of large type", 4294967295u, "Attr-1"},
        {"largest signed", 2147483647u, "Attr2147483647"},
        {"smallest signed", 2147483648u, "Attr-2147483648"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Name(c.type), c.text);
    }
}

TEST(AttributeNamesTest, NamesToTypes)
{
    struct Case {
        const char* name;
        const char* text;
        std::uint32_t type;
    };
    // After "Attr", blanks are skipped, then a sign and the digits are read up to the first
    // non-digit. The value saturates at the signed 32-bit limits and is returned unsigned, so
    // "Attr-3" gives 4294967293; unknown or empty names give 0.
    const Case kCases[] = {
        {"second table", "EffectIntensity", 255},
        {"first table attribute", "Attribute 1", 82},
        {"second table attribute", "Attribute 5", 256},
        {"last", "Attribute 30", 281},
        {"number", "Attr112", 112},
        {"number 500", "Attr500", 500},
        {"number 501 and above", "Attr501", 501},
        {"number past the tables", "Attr70000", 70000},
        {"negative number", "Attr-3", 4294967293u},
        {"blanks before the number", "Attr  7", 7},
        {"digits then text", "Attr12x", 12},
        {"prefix alone", "Attr", 0},
        {"no digits", "Attrx", 0},
        {"overlong number saturates", "Attr99999999999999999999", 2147483647u},
        {"overlong negative saturates", "Attr-99999999999999999999", 2147483648u},
        {"case matters", "intensity", 0},
        {"unknown", "Dimmer", 0},
        {"empty", "", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TypeOf(c.text), c.type);
    }
    EXPECT_EQ(AttributeNames::GetTypeFromName(nullptr), 0u);
}

// Every name the table gives reads back as its type, and no name is used twice.
TEST(AttributeNamesTest, TablesCoverEveryNamedTypeOnce)
{
    // 112 entries cover types 0 to 111 and 27 entries cover 255 to 281, which matches the table
    // edges in TypesAndNames.
    EXPECT_EQ(AttributeNames::GetAttrLookup1().size(), 112u);
    EXPECT_EQ(AttributeNames::GetAttrLookup2().size(), 27u);
    std::set<std::string> names;
    // Types below 300 span both tables and the gaps around them, where the Attr form must also
    // read back as the same type.
    for (std::uint32_t type = 0; type < 300; ++type) {
        SCOPED_TRACE(type);
        const std::string name = Name(type);
        EXPECT_TRUE(names.insert(name).second);
        EXPECT_EQ(TypeOf(name.c_str()), type);
    }
}

TEST(AttributeNamesTest, OfferedTypes)
{
    const std::vector<AttributeType> all = AttributeType::GetAll();
    ASSERT_EQ(all.size(), 71u);
    EXPECT_EQ(all.front(), 1u);
    EXPECT_EQ(all.back(), 281u);
    // The colour mixers are followed by Amber, UV and White.
    EXPECT_EQ(Name(all[14]), "Blue");
    EXPECT_EQ(Name(all[15]), "Amber");
    EXPECT_EQ(Name(all[16]), "UV");
    EXPECT_EQ(Name(all[17]), "White");
    // These types are expected to be absent from the offered list, although 44 and 255 do have
    // names in the tables.
    for (std::uint32_t hidden : {0u, 10u, 44u, 45u, 46u, 255u})
        EXPECT_EQ(std::count(all.begin(), all.end(), AttributeType(hidden)), 0) << hidden;
    EXPECT_EQ(std::set<AttributeType>(all.begin(), all.end()).size(), all.size());
}

TEST(AttributeNamesTest, Classes)
{
    struct Case {
        std::uint32_t type;
        std::uint32_t attrClass;
    };
    // The lookup holds 8192 entries, so 8192 lies beyond it, yet it is still expected to give
    // class 1, as 300 does.
    const Case kCases[] = {{0, 0},
                           {1, 0},
                           {2, 2},
                           {6, 3},
                           {10, 3},
                           {40, 3},
                           {52, 3},
                           {87, 2},
                           {105, 2},
                           {106, 2},
                           {3, 1},
                           {111, 1},
                           {255, 1},
                           {300, 1},
                           {8191, 1},
                           {8192, 1}};
    for (const Case& c : kCases)
        EXPECT_EQ(AttributeType::GetAttributeClass(c.type), c.attrClass) << c.type;
    EXPECT_EQ(AttributeNames::GetAttrLookup().size(), 8192u);
}

} // namespace
