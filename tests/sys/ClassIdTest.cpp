/*
 * Exercises sys::ClassId with gtest: rendering a _GUID as braced upper-case text, parsing braced
 * or bare text in either case, and turning malformed text into the null GUID. It also covers
 * ordering by raw memory bytes, conversion from sys::UuidRfc4122 network order, and generation of
 * version 4 ids. Several tests check that c_str() text is built on first request and kept at one
 * address across calls and threads. They also check that copies never share that text and that
 * assignment never keeps stale text. The only shared state is the pair kGuid and kBraced, which
 * name the same id.
 */
#include "sys/ClassId.h"

#include "sys/Uuid.h"
#include "sys/UuidRfc4122.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Data1 to Data3 print most significant digit first, and Data4 prints in array order, so this
// value reads 01 through 10 in kBraced.
const _GUID kGuid = {0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};
const char kBraced[] = "{01020304-0506-0708-090A-0B0C0D0E0F10}";

TEST(ClassIdTest, TextIsBracedUpperCaseInNetworkOrder)
{
    const sys::ClassId id(
        _GUID{0xA1B2C3D4, 0xE5F6, 0x0789, {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89}});
    // Fields print as numbers, not as memory bytes, so Data1 0xA1B2C3D4 appears as A1B2C3D4
    // whatever the host byte order.
    EXPECT_STREQ(id.c_str(), "{A1B2C3D4-E5F6-0789-ABCD-EF0123456789}");
    EXPECT_STREQ(sys::ClassId(kGuid).c_str(), kBraced);
    EXPECT_STREQ(sys::ClassId().c_str(), "{00000000-0000-0000-0000-000000000000}");
}

TEST(ClassIdTest, TextIsBuiltOnceAndKept)
{
    const sys::ClassId id(kGuid);
    const char* first = id.c_str();
    // Pointer equality, not string equality, shows the text buffer is cached; the conversion
    // operator must return that same buffer.
    EXPECT_EQ(id.c_str(), first);
    EXPECT_EQ(static_cast<const char*>(id), first);
}

TEST(ClassIdTest, ParsesBothTextFormsInEitherCase)
{
    struct Case {
        const char* name;
        const char* text;
    };
    const Case kCases[] = {
        {"braced", kBraced},
        {"bare", "01020304-0506-0708-090A-0B0C0D0E0F10"},
        {"lower case", "{01020304-0506-0708-090a-0b0c0d0e0f10}"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sys::ClassId(c.text), sys::ClassId(kGuid));
    }
}

TEST(ClassIdTest, TextThatIsNotGuidTextGivesTheNullGuid)
{
    // Covers a missing closing brace, a missing digit, a trailing character, a non-hex letter, a
    // misplaced dash, a doubled brace and parentheses, plus a null pointer the constructor must
    // tolerate.
    const char* const kTexts[] = {
        nullptr,
        "",
        "{01020304-0506-0708-090A-0B0C0D0E0F10",
        "01020304-0506-0708-090A-0B0C0D0E0F1",
        "{01020304-0506-0708-090A-0B0C0D0E0F10}x",
        "{0102030G-0506-0708-090A-0B0C0D0E0F10}",
        "{010203040-506-0708-090A-0B0C0D0E0F10}",
        "{{1020304-0506-0708-090A-0B0C0D0E0F10}",
        "(01020304-0506-0708-090A-0B0C0D0E0F10)",
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text ? text : "null");
        EXPECT_EQ(sys::ClassId(text), sys::ClassId());
    }
}

TEST(ClassIdTest, ParsingAPrefixNeverReadsPastItsEnd)
{
    // Each prefix sits in a heap block of exactly its size, so the address
    // sanitizer reports any read beyond the terminating zero.
    const std::string full = kBraced;
    // n runs from 0 to 38 inclusive, and only n == 38 is the complete braced text.
    for (std::size_t n = 0; n <= full.size(); ++n) {
        SCOPED_TRACE(n);
        std::unique_ptr<char[]> text(new char[n + 1]);
        std::memcpy(text.get(), full.data(), n);
        text[n] = '\0';
        const bool whole = n == full.size();
        EXPECT_EQ(sys::ClassId::IsValidGuidStr(text.get()), whole);
        EXPECT_EQ(sys::ClassId(text.get()) == sys::ClassId(kGuid), whole);
        // Uuid is expected to be non-null already at n == 37, the braced text without its closing
        // brace, which ClassId rejects.
        EXPECT_EQ(sys::Uuid(text.get()).IsNull(), n < full.size() - 1);
    }
}

TEST(ClassIdTest, ValidGuidTextRules)
{
    struct Case {
        const char* name;
        const char* text;
        bool valid;
    };
    // Valid text is 36 characters bare or 38 with a matching brace pair, with dashes at fixed
    // places and hex digits of either case; a byte above 0x7F must also be rejected.
    const Case kCases[] = {
        {"braced", kBraced, true},
        {"bare", "01020304-0506-0708-090A-0B0C0D0E0F10", true},
        {"mixed case", "01020304-0506-0708-090a-0B0c0D0E0F10", true},
        {"other outer characters", "X01020304-0506-0708-090A-0B0C0D0E0F10Y", false},
        {"parentheses", "(01020304-0506-0708-090A-0B0C0D0E0F10)", false},
        {"braces the wrong way", "}01020304-0506-0708-090A-0B0C0D0E0F10{", false},
        {"opening brace only", "{01020304-0506-0708-090A-0B0C0D0E0F10)", false},
        {"37 characters", "{01020304-0506-0708-090A-0B0C0D0E0F10", false},
        {"39 characters", "{01020304-0506-0708-090A-0B0C0D0E0F10}}", false},
        {"null", nullptr, false},
        {"empty", "", false},
        {"dash moved", "0102030-40506-0708-090A-0B0C0D0E0F10", false},
        {"letter G", "01020304-0506-0708-090A-0B0C0D0E0F1G", false},
        {"dash for digit", "01020304-0506-0708-090A-0B0C0D0E0F-0", false},
        {"brace inside", "{{1020304-0506-0708-090A-0B0C0D0E0F10}", false},
        {"high byte", "01020304-0506-0708-090A-0B0C0D0E0F1\xC3", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sys::ClassId::IsValidGuidStr(c.text), c.valid);
    }
}

TEST(ClassIdTest, CopyTakesTheGuidAndBuildsItsOwnText)
{
    const sys::ClassId original(kGuid);
    const char* originalText = original.c_str();
    sys::ClassId copy(original);
    EXPECT_EQ(copy, original);
    // Only the GUID is copied; the copy builds its own buffer, so its pointer differs while the
    // characters match.
    EXPECT_NE(copy.c_str(), originalText);
    EXPECT_STREQ(copy.c_str(), originalText);
}

TEST(ClassIdTest, AssignmentDropsTheOldText)
{
    sys::ClassId target;
    EXPECT_STREQ(target.c_str(), "{00000000-0000-0000-0000-000000000000}");
    {
        const sys::ClassId source(kGuid);
        // Forces the source to build its text before assignment, so target would dangle after the
        // scope ends if it kept that buffer.
        source.c_str();
        target = source;
    }
    EXPECT_STREQ(target.c_str(), kBraced);
    // Assigning a raw _GUID must discard the zero text cached at the start of the test.
    target = _GUID{0xFFFFFFFF, 0, 0, {}};
    EXPECT_STREQ(target.c_str(), "{FFFFFFFF-0000-0000-0000-000000000000}");
    const sys::ClassId& self = target;
    // Self-assignment must leave both the GUID and readable text in place.
    target = self;
    EXPECT_STREQ(target.c_str(), "{FFFFFFFF-0000-0000-0000-000000000000}");
}

TEST(ClassIdTest, IdsInAVectorKeepTheirOwnText)
{
    std::vector<sys::ClassId> history;
    // Forty insertions make the vector reallocate several times after each id has built its text;
    // clearing history then checks that the copies own theirs.
    for (int i = 0; i < 40; ++i) {
        history.emplace_back(sys::ClassId::Generate);
        history.back().c_str();
    }
    std::vector<sys::ClassId> copy = history;
    history.clear();
    for (const sys::ClassId& id : copy)
        EXPECT_TRUE(sys::ClassId::IsValidGuidStr(id.c_str()));
}

TEST(ClassIdTest, CompareFollowsTheBytesInMemory)
{
    struct Case {
        const char* name;
        _GUID a;
        _GUID b;
        int want;
    };
    // Bytes compare in memory order on the little-endian layout these cases assume. For example,
    // Data1 0x00000001 stores 01 first, so it beats Data2 0x0001 and gives 1. Results are exactly
    // -1, 0 or 1, and Data4 bytes compare unsigned.
    const Case kCases[] = {
        {"equal", kGuid, kGuid, 0},
        {"low byte of Data1 before Data2", {0x00000001, 0x0000, 0, {}}, {0x00000000, 0x0001, 0, {}}, 1},
        {"low byte of Data1 before its high byte", {0x01000000, 0, 0, {}}, {0x00000001, 0, 0, {}}, -1},
        {"Data2 before Data3", {0, 0x0001, 0, {}}, {0, 0x0000, 0xFFFF, {}}, 1},
        {"Data4 in order", {0, 0, 0, {1, 0}}, {0, 0, 0, {0, 0xFF}}, 1},
        {"bytes unsigned", {0, 0, 0, {0x80}}, {0, 0, 0, {0x7F}}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sys::ClassId::UuidCompare(c.a, c.b), c.want);
        EXPECT_EQ(sys::ClassId::UuidCompare(c.b, c.a), -c.want);
        EXPECT_EQ(sys::ClassId(c.a) < sys::ClassId(c.b), c.want < 0);
        EXPECT_EQ(sys::ClassId(c.a) == c.b, c.want == 0);
    }
}

TEST(ClassIdTest, OrderedMapKeysByGuid)
{
    // kBraced and kGuid give the same key, so the map holds two entries; the null id compares
    // lowest and sits at begin().
    std::map<sys::ClassId, int> map;
    map[sys::ClassId(kBraced)] = 1;
    map[sys::ClassId(kGuid)] = 2;
    map[sys::ClassId()] = 3;
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()->second, 3);
    EXPECT_EQ(map[sys::ClassId(kGuid)], 2);
}

TEST(ClassIdTest, FromRfc4122ReadsNetworkOrder)
{
    const sys::UuidRfc4122 uuid(
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10);
    // The sixteen bytes are read big-endian into the fields, so bytes 01 02 03 04 become Data1
    // 0x01020304.
    const sys::ClassId id = sys::ClassId::FromRfc4122(uuid);
    EXPECT_EQ(id.GetGuid().Data1, 0x01020304u);
    EXPECT_EQ(id.GetGuid().Data2, 0x0506u);
    EXPECT_EQ(id.GetGuid().Data3, 0x0708u);
    EXPECT_EQ(id, sys::ClassId(kGuid));
}

TEST(ClassIdTest, GuidLiesFirstInTheObject)
{
    const sys::ClassId id(kGuid);
    // The GUID sits at offset zero, so any cached text must come after its sixteen bytes.
    EXPECT_EQ(std::memcmp(&id, &kGuid, sizeof kGuid), 0);
}

TEST(ClassIdTest, GeneratedIdsAreDistinctVersion4Guids)
{
    constexpr int kCount = 100000;
    std::set<sys::ClassId> seen;
    for (int i = 0; i < kCount; ++i) {
        const sys::ClassId id(sys::ClassId::Generate);
        const _GUID& guid = id.GetGuid();
        // The top nibble of Data3 must be 4 and the top two bits of Data4[0] must be 10; the set
        // then proves all 100000 ids differ.
        ASSERT_EQ(guid.Data3 >> 12, 4) << id.c_str();
        ASSERT_EQ(guid.Data4[0] & 0xC0, 0x80) << id.c_str();
        ASSERT_TRUE(seen.insert(id).second) << id.c_str();
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCount));
}

TEST(ClassIdTest, GeneratedTextRoundTrips)
{
    const sys::ClassId id(sys::ClassId::Generate);
    const std::string text = id.c_str();
    EXPECT_EQ(text.size(), 38u);
    // The generated text is 38 characters, braces included, with no lower-case hex digit.
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(sys::ClassId(text.c_str()), id);
}

TEST(ClassIdThreadTest, TextAskedForOnSeveralThreadsIsOneText)
{
    const sys::ClassId id(kGuid);
    std::vector<const char*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = id.c_str(); });
    for (std::thread& t : threads)
        t.join();
    for (const char* text : seen)
        EXPECT_EQ(text, seen[0]);
    EXPECT_STREQ(seen[0], kBraced);
}

} // namespace
