#include "json++/BoundedParse.h"

#include "JsonTest.h"
#include "Support/AllocationCount.h"
#include "sys/StopWhen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using jsonxx::ParseEnd;

constexpr jsonxx::ParseBounds kUnbounded{};
// What the fixture file reader gives.
constexpr jsonxx::ParseBounds kFixtureBounds{12};

// Where a parse ends, for a reason to name the place by.
TEST(BoundedParseTest, TheEndSaysHowAndWhere)
{
    struct Case {
        const char* name;
        const char* text;
        ParseEnd::Kind kind;
        std::size_t offset;
    };
    const Case kCases[] = {
        {"parsed", "{\"a\": 1}", ParseEnd::kParsed, 8},
        {"text after the object", "{\"a\": 1} more", ParseEnd::kParsed, 8},
        {"cut short", "{\"name\": ", ParseEnd::kNotJson, 9},
        {"cut inside a string", "{\"name\": \"Sp", ParseEnd::kNotJson, 12},
        {"no comma", "{\"a\": 1 \"b\": 2}", ParseEnd::kNotJson, 8},
        {"misspelt literal", "{\"a\": tru}", ParseEnd::kNotJson, 6},
        {"an array", "[1]", ParseEnd::kNotJson, 0},
        {"empty", "", ParseEnd::kNotJson, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Object object;
        const ParseEnd end = jsonxx::ParseBounded(c.text, object, kFixtureBounds);
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_EQ(end.offset, c.offset);
    }
}

// A fixture's attribute as a program other than this one may write it:
// without blanks, every value as short as it gets.
std::string CompactAttributes(int count)
{
    std::string text = "{\"Attributes\":[";
    for (int i = 0; i < count; ++i)
        text += "{\"AttrName\":\"\",\"Course\":0,\"DmxHi\":255,\"DmxLo\":0,\"Fine\":0,\"NumberChans\":1,\"Type\":"
                + std::to_string(i % 90) + "},";
    text += "{}]}";
    return text;
}

std::string Repeated(std::string const& head, std::string const& element, std::size_t bytes,
                     std::string const& tail)
{
    std::string text = head;
    while (text.size() < bytes)
        text += element;
    return text + tail;
}

// Values packed more densely than a fixture's stop the parse early, with
// little of their tree built (unbounded, the tree of the zeros takes sixteen
// times the text); the densest fixture text still parses.
TEST(BoundedParseTest, TextDenserThanAFixturesStopsEarly)
{
    constexpr std::size_t kText = 4 << 20;
    struct Case {
        const char* name;
        std::string text;
        ParseEnd::Kind kind;
    };
    const Case kCases[] = {
        {"a fixture's attributes, compact", CompactAttributes(40000), ParseEnd::kParsed},
        {"zeros", Repeated("{\"a\":[", "0,", kText, "0]}"), ParseEnd::kTooDense},
        {"arrays of one zero", Repeated("{\"a\":[", "[0],", kText, "[0]]}"), ParseEnd::kTooDense},
        {"objects of one member", Repeated("{\"a\":[", "{\"b\":0},", kText, "{}]}"), ParseEnd::kTooDense},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Object object;
        const ks::test::AllocationCount allocations;
        const ParseEnd end = jsonxx::ParseBounded(c.text, object, kFixtureBounds);
        EXPECT_EQ(end.kind, c.kind);
        if (c.kind == ParseEnd::kTooDense) {
            EXPECT_LT(end.offset, std::size_t(256) << 10);
            if (ks::test::AllocationCount::Available()) {
                EXPECT_LT(allocations.Bytes(), 8LL << 20);
            }
        }
    }
}

// A parse on a thread whose read is stopped ends at its next look; without
// the stop the same text parses whole.
TEST(BoundedParseTest, AStoppedReadEndsTheParse)
{
    const std::string text = CompactAttributes(20000);
    int looks = 0;
    Object object;
    {
        const sys::StopWhen stop([&looks] { return ++looks > 3; });
        const ParseEnd end = jsonxx::ParseBounded(text, object, kUnbounded);
        EXPECT_EQ(end.kind, ParseEnd::kStopped);
        EXPECT_LT(end.offset, text.size() / 4);
        EXPECT_FALSE(object.parse(text));
    }
    EXPECT_EQ(looks, 5);
    EXPECT_TRUE(object.parse(text));
    EXPECT_EQ(jsonxx::ParseBounded(text, object, kUnbounded).kind, ParseEnd::kParsed);
}

} // namespace
