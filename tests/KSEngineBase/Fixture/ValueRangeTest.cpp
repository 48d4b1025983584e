/*
 * Checks attribute value ranges and the lists that hold them. For ranges, it covers how they are
 * built, compared, written to JSON and read back from it. For lists, it covers how a copy shares
 * its body, how lists compare, and how they answer colour and command lookups. Ranges come from
 * the two helpers below, and JSON goes through the fixture_test helpers JsonText, JsonRoundTrip
 * and Parse. Malformed input is expected to throw XJson.
 */
#include "KSEngineBase/Fixture/AttributeValuesList.h"

#include "FixtureTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace fixture_test;
using jsonxx::cjj::XJson;
using lxe::AttributeValuesList;
using lxe::AttributeValuesRep;
using lxe::AttrValueRange;

// The colour 0x00FF0000 in NearestColour differs from this value only in its top byte, which that
// test treats as alpha.
constexpr utl::Colour kRedColour(0xFFFF0000u);

// Gives a range with no colour, so HasColour is false and GetColour reports utl::Colour::Black.
AttrValueRange Range(unsigned short lo, unsigned short hi, const char* text)
{
    return AttrValueRange(lo, hi, CAF::String(text));
}

// Every range it makes has the text "slot", so list tests can tell these ranges apart only by
// colour or bounds.
AttrValueRange ColourRange(unsigned short lo, unsigned short hi, utl::Colour colour)
{
    return AttrValueRange(lo, hi, CAF::String("slot"), colour);
}

TEST(ValueRangeTest, Constructors)
{
    // A default range reads as "Invalid" with no command. A range built from a command has empty
    // text, no colour and no invert.
    const AttrValueRange invalid;
    EXPECT_EQ(Utf8(invalid.GetDescription()), "Invalid");
    EXPECT_EQ(invalid.GetDmxHi(), 0);
    EXPECT_EQ(invalid.GetCefCommand(), lxe::kNoCommand);

    const AttrValueRange command(3, 9, lxe::kSetShutterOpen);
    EXPECT_EQ(Utf8(command.GetDescription()), "");
    EXPECT_EQ(command.GetDmxLo(), 3);
    EXPECT_EQ(command.GetDmxHi(), 9);
    EXPECT_EQ(command.GetCefCommand(), lxe::kSetShutterOpen);
    EXPECT_FALSE(command.HasColour());
    EXPECT_FALSE(command.IsInverted());

    utl::Colour colour(0xFF102030u);
    const AttrValueRange coloured(1, 2, CAF::String("Blue"), colour);
    EXPECT_TRUE(coloured.HasColour());
    EXPECT_EQ(coloured.GetColour(), colour);
    EXPECT_EQ(coloured.GetCefCommand(), lxe::kNoCommand);
}

TEST(ValueRangeTest, ColourAndInvert)
{
    AttrValueRange range = Range(0, 9, "Open");
    EXPECT_FALSE(range.HasColour());
    // With no colour set, GetColour still gives Black, so only HasColour tells "no colour" apart
    // from a set black.
    EXPECT_EQ(range.GetColour(), utl::Colour::Black);
    range.SetColour(kRedColour);
    EXPECT_TRUE(range.HasColour());
    EXPECT_EQ(range.GetColour(), kRedColour);
    range.SetInvert(true);
    // The copy keeps both the colour and the invert flag.
    const AttrValueRange copy(range);
    EXPECT_TRUE(copy.IsInverted());
    EXPECT_EQ(copy, range);
}

// Ranges are equal by what they show; the command takes no part.
TEST(ValueRangeTest, Equality)
{
    AttrValueRange base = Range(0, 9, "Open");
    struct Case {
        const char* name;
        AttrValueRange other;
        bool equal;
    };
    AttrValueRange inverted = base;
    inverted.SetInvert(true);
    AttrValueRange coloured = base;
    // GetColour would give Black here either way, so only HasColour separates this range from
    // base.
    coloured.SetColour(utl::Colour::Black);
    const Case kCases[] = {
        {"same", Range(0, 9, "Open"), true},
        {"other low", Range(1, 9, "Open"), false},
        {"other high", Range(0, 8, "Open"), false},
        {"other text", Range(0, 9, "open"), false},
        {"inverted", inverted, false},
        {"black colour against none", coloured, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base == c.other, c.equal);
    }
    // Ranges that differ only in command compare equal.
    AttrValueRange first(0, 9, lxe::kSetShutterOpen);
    AttrValueRange second(0, 9, lxe::kSetShutterClosed);
    EXPECT_EQ(first, second);
}

TEST(ValueRangeTest, JsonWritesEveryKeyAndColourOnlyWhenSet)
{
    // Keys are written in alphabetical order. Colour appears only once set, as lowercase "#" and
    // six hex digits of the low 24 bits: 0xFF0A0B0C gives "#0a0b0c".
    AttrValueRange range = Range(10, 20, "Slot");
    EXPECT_EQ(JsonText(range),
              "{\n"
              "\t\"CefCommand\": 89,\n"
              "\t\"Description\": \"Slot\",\n"
              "\t\"DmxHi\": 20,\n"
              "\t\"DmxLo\": 10,\n"
              "\t\"Invert\": false \n"
              "} \n");
    range.SetColour(utl::Colour(0xFF0A0B0Cu));
    range.SetInvert(true);
    EXPECT_EQ(JsonText(range),
              "{\n"
              "\t\"CefCommand\": 89,\n"
              "\t\"Colour\": \"#0a0b0c\",\n"
              "\t\"Description\": \"Slot\",\n"
              "\t\"DmxHi\": 20,\n"
              "\t\"DmxLo\": 10,\n"
              "\t\"Invert\": true \n"
              "} \n");
    // Reading the written text back and writing it again must give the same text.
    EXPECT_EQ(JsonRoundTrip(range), JsonText(range));
}

// How each key of a range is read from outside JSON.
TEST(ValueRangeTest, JsonReadEdgeCases)
{
    struct Case {
        const char* name;
        const char* extra; // members besides the required ones
        const char* lo;
        unsigned short wantLo;
        bool hasColour;
        std::uint32_t colour;
        std::int32_t command;
        bool invert;
    };
    // The low bound is rounded to nearest (10.5 gives 11, 10.49 gives 10) and cut to 16 bits, so
    // 65536 gives 0. The command is truncated (54.9 gives 54) and cut to 32 bits: 4294967297 is
    // 2^32 + 1, so it gives 1. A key of the wrong JSON type, or a colour that is not "#" and hex
    // digits, is ignored and the default stays.
    const Case kCases[] = {
        {"minimal", "", "1", 1, false, 0xFF000000u, 89, false},
        {"half rounds up", "", "10.5", 11, false, 0xFF000000u, 89, false},
        {"just below half", "", "10.49", 10, false, 0xFF000000u, 89, false},
        {"low 16 bits kept", "", "65536", 0, false, 0xFF000000u, 89, false},
        {"negative wraps", "", "-2", 65535, false, 0xFF000000u, 89, false},
        {"colour either case", R"(, "Colour": "#FF8000")", "0", 0, true, 0xFFFF8000u, 89, false},
        {"colour as number ignored", R"(, "Colour": 5)", "0", 0, false, 0xFF000000u, 89, false},
        {"malformed colour ignored", R"(, "Colour": "red")", "0", 0, false, 0xFF000000u, 89, false},
        {"colour with bad digits ignored", R"(, "Colour": "#12345g")", "0", 0, false, 0xFF000000u, 89, false},
        {"command truncated", R"(, "CefCommand": 54.9)", "0", 0, false, 0xFF000000u, 54, false},
        {"negative command", R"(, "CefCommand": -1)", "0", 0, false, 0xFF000000u, -1, false},
        {"command wraps to 32 bits", R"(, "CefCommand": 4294967297)", "0", 0, false, 0xFF000000u, 1, false},
        {"command as text ignored", R"(, "CefCommand": "54")", "0", 0, false, 0xFF000000u, 89, false},
        {"invert", R"(, "Invert": true)", "0", 0, false, 0xFF000000u, 89, true},
        {"invert as number ignored", R"(, "Invert": 1)", "0", 0, false, 0xFF000000u, 89, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case puts its lo text after DmxLo and appends its extra members; DmxHi and
        // Description stay fixed.
        const AttrValueRange range(
            Parse(std::string(R"({"DmxHi": 7, "Description": "d", "DmxLo": )") + c.lo + c.extra + "}"));
        EXPECT_EQ(range.GetDmxLo(), c.wantLo);
        EXPECT_EQ(range.GetDmxHi(), 7);
        EXPECT_EQ(range.HasColour(), c.hasColour);
        EXPECT_EQ(range.GetColour().Value(), c.colour);
        EXPECT_EQ(range.GetCefCommand(), c.command);
        EXPECT_EQ(range.IsInverted(), c.invert);
    }
}

TEST(ValueRangeTest, MalformedJsonThrows)
{
    struct Case {
        const char* name;
        const char* text;
    };
    // DmxLo, DmxHi and Description are required, as number, number and string. A low of 1e30 or a
    // command of -1e300 throws, while 65536 wraps, so numbers beyond 64 bits are refused before
    // being cut down.
    const Case kCases[] = {
        {"missing low", R"({"DmxHi": 0, "Description": ""})"},
        {"low as text", R"({"DmxLo": "1", "DmxHi": 0, "Description": ""})"},
        {"missing high", R"({"DmxLo": 0, "Description": ""})"},
        {"missing description", R"({"DmxLo": 0, "DmxHi": 0})"},
        {"description as number", R"({"DmxLo": 0, "DmxHi": 0, "Description": 3})"},
        {"low beyond 64 bits", R"({"DmxLo": 1e30, "DmxHi": 0, "Description": ""})"},
        {"command beyond 64 bits", R"({"DmxLo": 0, "DmxHi": 0, "Description": "", "CefCommand": -1e300})"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(AttrValueRange{Parse(c.text)}, XJson);
    }
}

TEST(ValueRangeTest, DescriptionIsUtf8)
{
    const AttrValueRange range(Parse(u8R"({"DmxLo": 0, "DmxHi": 0, "Description": "Gelb \u00e4 €"})"));
    EXPECT_EQ(range.GetDescription(), CAF::String(u"Gelb \u00e4 \u20ac"));
    EXPECT_EQ(JsonRoundTrip(range), JsonText(range));
}

// A copy shares the body until one of them changes.
TEST(ValueListTest, CopyOnWrite)
{
    AttributeValuesList wheel;
    wheel.SetName("Wheel");
    wheel.Add(Range(0, 9, "Open"));
    AttributeValuesList copy = wheel;
    // The copy shares the body until Add detaches it, and the original keeps its single range and
    // its name.
    EXPECT_TRUE(copy.SharesBodyWith(wheel));
    copy.Add(Range(10, 19, "Red"));
    EXPECT_FALSE(copy.SharesBodyWith(wheel));
    EXPECT_EQ(wheel.GetCount(), 1u);
    EXPECT_EQ(copy.GetCount(), 2u);
    EXPECT_EQ(Utf8(wheel.GetName()), "Wheel");
    EXPECT_EQ(Utf8(copy.GetName()), "Wheel");
    // SetName detaches the copy too, so renaming it leaves wheel's name alone.
    AttributeValuesList renamed = wheel;
    renamed.SetName("Other");
    EXPECT_EQ(Utf8(wheel.GetName()), "Wheel");
    EXPECT_EQ(renamed.GetCount(), 1u);
}

TEST(ValueListTest, EqualityBySharedOrEqualBodies)
{
    AttributeValuesList a;
    a.SetName("W");
    a.Add(Range(0, 9, "Open"));
    AttributeValuesList b;
    b.SetName("W");
    b.Add(Range(0, 9, "Open"));
    // Separate bodies with equal name and ranges compare equal. A different name or an extra range
    // makes lists unequal.
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.SharesBodyWith(b));
    b.SetName("V");
    EXPECT_NE(a, b);
    AttributeValuesList c = a;
    c.Add(Range(10, 19, "x"));
    EXPECT_NE(a, c);
}

TEST(ValueListTest, NearestColour)
{
    AttributeValuesList wheel;
    wheel.Add(ColourRange(0, 9, kRedColour));
    wheel.Add(Range(10, 19, "none"));
    wheel.Add(ColourRange(20, 29, kRedColour));
    // The result is the middle of the chosen range by integer division, so 0..9 gives 4. The first
    // red range wins over 20..29, so an earlier range takes a tie.
    EXPECT_EQ(wheel.GetValueForColour(kRedColour), 4);
    // The uncoloured range 10..19 reads as Black, so it is chosen and gives 14.
    EXPECT_EQ(wheel.GetValueForColour(utl::Colour::Black), 14);
    // Alpha takes no part.
    EXPECT_EQ(wheel.GetValueForColour(utl::Colour(0x00FF0000u)), 4);
    // An empty list gives 0.
    EXPECT_EQ(AttributeValuesList().GetValueForColour(kRedColour), 0);
    AttributeValuesList wide;
    wide.Add(ColourRange(65534, 65535, kRedColour));
    // (65534 + 65535) / 2 gives 65534 only if the sum, 131069, is not cut to 16 bits first.
    EXPECT_EQ(wide.GetValueForColour(kRedColour), 65534);
}

TEST(ValueListTest, BlackColourMeansASetColour)
{
    AttributeValuesList wheel;
    wheel.Add(Range(0, 9, "none"));
    // Only a set colour of exactly 0xFF000000 counts. A range without colour does not count,
    // though it reports Black, and neither does 0x00000000, which differs in the top byte.
    EXPECT_FALSE(wheel.HasBlackColour());
    wheel.Add(ColourRange(10, 19, utl::Colour(0x00000000u)));
    EXPECT_FALSE(wheel.HasBlackColour());
    wheel.Add(ColourRange(20, 29, utl::Colour(0xFF000000u)));
    EXPECT_TRUE(wheel.HasBlackColour());
}

TEST(ValueListTest, FindByCommand)
{
    AttributeValuesList shutter;
    shutter.Add(AttrValueRange(0, 9, lxe::kSetShutterClosed));
    shutter.Add(AttrValueRange(10, 19, lxe::kSetShutterOpen));
    shutter.Add(AttrValueRange(20, 29, lxe::kSetShutterOpen));
    AttrValueRange found = Range(1, 1, "untouched");
    // The first range with the command is copied out (DmxLo 10, not 20). On a miss the out
    // argument is left as it was.
    EXPECT_TRUE(shutter.FindByCefCommand(lxe::kSetShutterOpen, found));
    EXPECT_EQ(found.GetDmxLo(), 10);
    EXPECT_EQ(found.GetCefCommand(), lxe::kSetShutterOpen);
    found = Range(1, 1, "untouched");
    EXPECT_FALSE(shutter.FindByCefCommand(lxe::kSetShutterStrobe, found));
    EXPECT_EQ(Utf8(found.GetDescription()), "untouched");
}

TEST(ValueListTest, Json)
{
    AttributeValuesRep rep(CAF::String("Gobos"));
    // A list with no ranges still writes Name and an empty Values array.
    EXPECT_EQ(JsonText(rep),
              "{\n"
              "\t\"Name\": \"Gobos\",\n"
              "\t\"Values\": [\n"
              "\t] \n"
              "} \n");
    rep.Add(Range(0, 9, "Open"));
    rep.Add(ColourRange(10, 19, kRedColour));
    // Reading back gives an equal list, with the second range's colour kept.
    const AttributeValuesRep back(Parse(JsonText(rep)));
    EXPECT_EQ(back, rep);
    EXPECT_EQ(back.GetAt(1).GetColour(), kRedColour);

    struct Case {
        const char* name;
        const char* text;
    };
    // Name and Values are both required, Values must be an array, and each element must be a full
    // range object.
    const Case kBad[] = {
        {"no name", R"({"Values": []})"},
        {"no values", R"({"Name": "x"})"},
        {"values not an array", R"({"Name": "x", "Values": {}})"},
        {"element not an object", R"({"Name": "x", "Values": [1]})"},
        {"element without keys", R"({"Name": "x", "Values": [{}]})"},
    };
    for (const Case& c : kBad) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(AttributeValuesRep{Parse(c.text)}, XJson);
    }
}

} // namespace
