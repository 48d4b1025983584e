/*
 * Checks the checked access layer over the JSON tree: converting a Number to integer fields by
 * truncation or rounding, wrapped to the field's width, and typed lookup of members and elements.
 * Each failure is expected to throw XJson: a value no 64-bit integer holds, a non-finite number, a
 * member of the wrong kind or a missing one. InOrder walks an object's members in rising key
 * order, and ForEachObject walks an array's objects in index order.
 */
#include "json++/cjj.h"

#include "JsonTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using jsonxx::cjj::XJson;

// Non-finite Numbers, which no integer field can take.
constexpr Number kInfinity = std::numeric_limits<Number>::infinity();
constexpr Number kNaN = std::numeric_limits<Number>::quiet_NaN();

// Integer fields take outside numbers truncated and wrapped to their width;
// what no 64-bit integer can hold fails like a mistyped member.
TEST(CheckedTest, NumbersBecomeIntegersOfTheFieldsWidth)
{
    struct Case {
        const char* name;
        Number value;
        bool ok;
        std::uint64_t u64;
        std::uint16_t u16;
        std::int32_t i32;
    };
    // Worked: 4294967301 fits whole in 64 bits, but its low 16 and low 32 bits are both 5; -1.5
    // truncates to -1 and wraps to all ones. Accepted values run from -2^63 up to just below 2^64,
    // and the "no double" values need more precision than a double has.
    const Case kCases[] = {
        {"zero", 0, true, 0, 0, 0},
        {"fraction truncates", 12.9L, true, 12, 12, 12},
        {"negative fraction truncates toward zero", -0.9L, true, 0, 0, 0},
        {"negative wraps", -1, true, 0xFFFFFFFFFFFFFFFFull, 0xFFFF, -1},
        {"just past 16 bits", 65536, true, 65536, 0, 65536},
        {"past 32 bits", 4294967296.0L + 5, true, 4294967301ull, 5, 5},
        {"largest unsigned", 18446744073709551615.0L, true, 0xFFFFFFFFFFFFFFFFull, 0xFFFF, -1},
        {"smallest signed", -9223372036854775808.0L, true, 0x8000000000000000ull, 0, 0},
        {"negative zero", -0.0L, true, 0, 0, 0},
        {"below any double", 1e-4000L, true, 0, 0, 0},
        {"negative fraction below minus one", -1.5L, true, 0xFFFFFFFFFFFFFFFFull, 0xFFFF, -1},
        {"2 to the 53 plus 1, no double", 9007199254740993.0L, true, 9007199254740993ull, 1, 1},
        {"largest signed, no double", 9223372036854775807.0L, true, 0x7FFFFFFFFFFFFFFFull, 0xFFFF, -1},
        {"2 to the 63", 9223372036854775808.0L, true, 0x8000000000000000ull, 0, 0},
        {"negative fraction, no double", -4503599627370497.5L, true, 0xFFEFFFFFFFFFFFFFull, 0xFFFF, -1},
        {"2 to the 64", 18446744073709551616.0L, false, 0, 0, 0},
        {"below smallest signed", -9223372036854775809.0L, false, 0, 0, 0},
        {"huge", 1e300L, false, 0, 0, 0},
        {"huge negative", -1e4000L, false, 0, 0, 0},
        {"infinity", kInfinity, false, 0, 0, 0},
        {"minus infinity", -kInfinity, false, 0, 0, 0},
        {"not a number", kNaN, false, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Failures skip the int32 check once both the 64-bit and a narrow conversion have thrown.
        if (!c.ok) {
            EXPECT_THROW(jsonxx::cjj::Truncated(c.value), XJson);
            EXPECT_THROW(jsonxx::cjj::TruncatedTo<std::uint16_t>(c.value), XJson);
            continue;
        }
        EXPECT_EQ(jsonxx::cjj::Truncated(c.value), c.u64);
        EXPECT_EQ(jsonxx::cjj::TruncatedTo<std::uint16_t>(c.value), c.u16);
        EXPECT_EQ(jsonxx::cjj::TruncatedTo<std::int32_t>(c.value), c.i32);
    }
}

TEST(CheckedTest, RoundedFieldsAddAHalfFirst)
{
    struct Case {
        const char* name;
        Number value;
        std::uint16_t want;
    };
    // Worked: 10.49 + 0.5 = 10.99 truncates to 10; 65535.5 + 0.5 = 65536 wraps to 0; -1.5 + 0.5 =
    // -1 wraps to 0xFFFF.
    const Case kCases[] = {
        {"half rounds up", 10.5L, 11},
        {"just below half", 10.49L, 10},
        {"wraps after rounding", 65535.5L, 0},
        {"minus a half is zero", -0.5L, 0},
        {"minus one and a half", -1.5L, 0xFFFF},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jsonxx::cjj::RoundedTo<std::uint16_t>(c.value), c.want);
    }
    // Rounding doesn't get NaN past the check, and Finite returns finite values unchanged.
    EXPECT_THROW(jsonxx::cjj::RoundedTo<std::uint8_t>(kNaN), XJson);
    EXPECT_THROW(jsonxx::cjj::Finite(kInfinity), XJson);
    EXPECT_EQ(jsonxx::cjj::Finite(-2.5L), -2.5L);
}

// Numbers as the reader delivers them from text.
TEST(CheckedTest, NumbersFromText)
{
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        std::uint32_t want;
    };
    // 1.2e3 is 1200; 5e-1 is 0.5 and truncates to 0; 1e400 is past a double's range yet still
    // parses, so the throw comes from the conversion.
    const Case kCases[] = {
        {"exponent", R"({"n": 1.2e3})", true, 1200},
        {"negative exponent", R"({"n": 5e-1})", true, 0},
        {"beyond the 64-bit range", R"({"n": 1e30})", false, 0},
        {"beyond double", R"({"n": 1e400})", false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Object object;
        ASSERT_TRUE(object.parse(std::string(c.text)));
        const Number n = jsonxx::cjj::Object(object).get<Number>("n");
        if (c.ok)
            EXPECT_EQ(jsonxx::cjj::TruncatedTo<std::uint32_t>(n), c.want);
        else
            EXPECT_THROW(jsonxx::cjj::TruncatedTo<std::uint32_t>(n), XJson);
    }
}

TEST(CheckedTest, MembersAndElementsOfTheWrongKindThrow)
{
    Object object;
    ASSERT_TRUE(object.parse(std::string(R"({"a": [{}, 1], "s": "x"})")));
    const jsonxx::cjj::Object checked(object);
    EXPECT_EQ(checked.ref<Array>("a").size(), 2u);
    EXPECT_EQ(checked.ref<String>("s"), "x");
    // ref throws XJson both for a member of another kind and for one that is absent.
    EXPECT_THROW(checked.ref<Array>("s"), XJson);
    EXPECT_THROW(checked.ref<Object>("missing"), XJson);
    const Array& a = checked.ref<Array>("a");
    EXPECT_TRUE(jsonxx::cjj::ObjectAt(a, 0).empty());
    // ObjectAt throws for an element that is no object and for index 2, one past the end.
    EXPECT_THROW(jsonxx::cjj::ObjectAt(a, 1), XJson);
    EXPECT_THROW(jsonxx::cjj::ObjectAt(a, 2), XJson);
}

// Every subset of the keys, asked for in byte order, finds what a search
// finds: bytes above 0x7F sort after ASCII, a prefix before its extensions.
TEST(CheckedTest, TheWalkInKeyOrderFindsWhatASearchFinds)
{
    Object object;
    ASSERT_TRUE(
        object.parse(std::string("{\"A\": 1, \"AB\": 2, \"a\": 3, \"\xC3\xA9\": 4, \"B\": 5, \"\": 6}")));
    const std::vector<std::string> keys = {"", "0", "A", "AB", "ABC", "B", "a", "\xC3\xA9", "\xFF"};
    // Covers all 512 subsets of the nine keys, three of which are absent; each subset gets a new
    // walk because within one walk the keys come in rising order.
    for (unsigned subset = 0; subset < (1u << keys.size()); ++subset) {
        jsonxx::cjj::InOrder members(object);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if ((subset >> k & 1) == 0)
                continue;
            const auto found = object.kv_map().find(keys[k]);
            const jsonxx::Value* want = found == object.kv_map().end() ? nullptr : found->second;
            EXPECT_EQ(members.Next(keys[k]), want) << "subset " << subset << ", key " << keys[k];
        }
    }
    // As gives a pointer to the value only when it has that kind, else null; Required throws
    // instead, and also throws for a null.
    EXPECT_EQ(*jsonxx::cjj::As<Number>(jsonxx::cjj::InOrder(object).Next("A")), 1);
    EXPECT_EQ(jsonxx::cjj::As<String>(jsonxx::cjj::InOrder(object).Next("A")), nullptr);
    EXPECT_THROW(jsonxx::cjj::Required<String>(jsonxx::cjj::InOrder(object).Next("A")), XJson);
    EXPECT_THROW(jsonxx::cjj::Required<Number>(nullptr), XJson);
}

// Elements are read in order, each fetched ahead whatever its kind; the first
// that is no object throws after those before it were read.
TEST(CheckedTest, ObjectsOfAnArrayAreReadInOrderUpToOneOfAnotherKind)
{
    Array array;
    ASSERT_TRUE(array.parse(std::string(
        R"([{"n": 0}, {"n": 1, "s": "a long text past any short-string buffer", "o": {"a": [1]}}, {"n": 2},
            {"n": 3, "a": []}, {"n": 4}, {"n": 5}, {"n": 6}, "x", {"n": 8}, [], 7])")));
    std::vector<Number> read;
    EXPECT_THROW(
        jsonxx::cjj::ForEachObject(array, [&](const Object& o) { read.push_back(o.get<Number>("n")); }),
        XJson);
    // Element 7, the string x, is the first that is no object, so numbers 0 to 6 are read before
    // the throw.
    EXPECT_EQ(read, (std::vector<Number>{0, 1, 2, 3, 4, 5, 6}));
    read.clear();
    array.reset();
    // reset empties the array first; with only objects in it, the walk finishes without throwing.
    ASSERT_TRUE(array.parse(std::string(R"([{"n": 0}, {"n": 1}])")));
    jsonxx::cjj::ForEachObject(array, [&](const Object& o) { read.push_back(o.get<Number>("n")); });
    EXPECT_EQ(read, (std::vector<Number>{0, 1}));
}

} // namespace
