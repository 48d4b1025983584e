/*
 * Tests attribute states and macros. It covers how a state's JSON percentage maps to a 32-bit
 * level and back, which type a state's name reads as, and which malformed JSON throws XJson. It
 * also checks how a macro set keyed by exact name replaces a macro of the same name.
 */
#include "KSEngineBase/Fixture/FixtureMacro.h"

#include "AttributeTypeIds.h"
#include "FixtureTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace fixture_test;
using jsonxx::cjj::XJson;
using lxe::AttributeState;
using lxe::FixtureMacro;
using lxe::FixtureMacros;

// The top level: it reads from 100 and writes back as 100.
constexpr std::uint32_t kFull = 0xFFFFFFFFu;

// JSON levels are percentages, clamped to 0-100.
TEST(MacroTest, PercentToLevel)
{
    struct Case {
        const char* name;
        const char* value;
        std::uint32_t level;
    };
    // 50 lands on 0x7FFFFFFF, just under half of the full range. Values past either end clamp
    // rather than fail, even numbers written beyond a double's range.
    const Case kCases[] = {
        {"full", "100", kFull},
        {"half", "50", 0x7FFFFFFFu},
        {"off", "0", 0},
        {"above full", "150", kFull},
        {"below off", "-5", 0},
        {"far above", "1e300", kFull},
        {"far below", "-1e4000", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const AttributeState state(
            Parse(std::string(R"({"TypeName": "Shutter", "Value": )") + c.value + "}"));
        EXPECT_EQ(state.GetType(), kShutter);
        EXPECT_EQ(state.GetLevel(), c.level);
    }
}

TEST(MacroTest, StateJson)
{
    EXPECT_EQ(JsonText(AttributeState(kShutter, kFull)),
              "{\n"
              "\t\"TypeName\": \"Shutter\",\n"
              "\t\"Value\": 100 \n"
              "} \n");
    // Levels at both ends and on both sides of the halfway point must survive writing as a
    // percentage and reading back.
    for (std::uint32_t level : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, kFull - 1, kFull}) {
        SCOPED_TRACE(level);
        const AttributeState back(Parse(JsonText(AttributeState(kShutter, level))));
        EXPECT_EQ(back.GetLevel(), level);
    }
    // Unknown names read as the type FromString gives them; "Attr" numbers survive.
    EXPECT_EQ(AttributeState(Parse(R"({"TypeName": "Dimmer", "Value": 1})")).GetType(), 0u);
    EXPECT_EQ(AttributeState(Parse(R"({"TypeName": "Attr300", "Value": 1})")).GetType(), 300u);
}

TEST(MacroTest, MalformedStateJsonThrows)
{
    // Each case lacks a member or gives it the wrong JSON type; a Value written as text is refused
    // rather than converted.
    const char* const kCases[] = {
        R"({"Value": 1})",
        R"({"TypeName": 3, "Value": 1})",
        R"({"TypeName": "Pan"})",
        R"({"TypeName": "Pan", "Value": "1"})",
    };
    for (const char* text : kCases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(AttributeState{Parse(text)}, XJson);
    }
}

TEST(MacroTest, MacroJson)
{
    FixtureMacro macro;
    macro.SetName("Open");
    // Members appear in alphabetical order, and a macro with no states writes an empty array.
    EXPECT_EQ(JsonText(macro),
              "{\n"
              "\t\"AttrStates\": [\n"
              "\t],\n"
              "\t\"Name\": \"Open\" \n"
              "} \n");
    macro.Add(AttributeState(kShutter, kFull));
    macro.Add(AttributeState(kShutter, 0));
    // Two states of the same type both survive the round trip, so a macro keeps a list rather than
    // one state per type.
    const FixtureMacro back(Parse(JsonText(macro)));
    EXPECT_EQ(back.GetStates(), macro.GetStates());
    EXPECT_EQ(back.GetName(), macro.GetName());

    // Both members are required, and AttrStates must be an array of objects.
    const char* const kMalformed[] = {
        R"({"AttrStates": []})",
        R"({"Name": "m"})",
        R"({"Name": "m", "AttrStates": {}})",
        R"({"Name": "m", "AttrStates": [1]})",
    };
    for (const char* text : kMalformed) {
        SCOPED_TRACE(text);
        EXPECT_THROW(FixtureMacro{Parse(text)}, XJson);
    }
}

TEST(MacroTest, MacrosByExactName)
{
    FixtureMacros macros;
    FixtureMacro open;
    open.SetName("Open");
    open.Add(AttributeState(kShutter, kFull));
    macros.Add(open);
    FixtureMacro replacement;
    replacement.SetName("Open");
    replacement.Add(AttributeState(kShutter, 1));
    replacement.Add(AttributeState(kShutter, 2));
    // Adding under an existing name replaces the earlier macro: one entry remains, and it holds
    // the two states of the later one.
    macros.Add(replacement);
    ASSERT_EQ(macros.size(), 1u);
    ASSERT_NE(macros.Find(CAF::String("Open")), nullptr);
    EXPECT_EQ(macros.Find(CAF::String("Open"))->GetStates().size(), 2u);
    // Lookup is exact, so a different case or a prefix does not match.
    EXPECT_EQ(macros.Find(CAF::String("open")), nullptr);
    EXPECT_EQ(macros.Find(CAF::String("Ope")), nullptr);
}

} // namespace
