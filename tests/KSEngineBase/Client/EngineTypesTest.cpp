/*
 * Tests the engine's small value types: AttributeValueSet records and damaged input, GelSize and
 * KSTime parsing and formatting, NumLookup's percent texts, DMXBuff merging and ownership, and
 * FixtureSpecifier's id and mode. StreamOf and Written add or drop the 16-byte stream header, so
 * cases compare bare record bytes.
 */
#include "KSEngineBase/Client/EngineTypes.h"

#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/CAFCore/Persist/MemStreams.h"
#include "CAF/Client/Errors/CAFX.h"
#include "Support/CommaLocale.h"
#include "Support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using lxe::AttributeValueSet;
using lxe::DMXBuff;
using lxe::FixtureSpecifier;
using lxe::GelSize;
using lxe::KSTime;
using lxe::NumLookup;

const auto* const gEngineTypesFramework = ::testing::AddGlobalTestEnvironment(new ks::test::FrameworkEnvironment);

using Bytes = std::vector<unsigned char>;

// A current stream header followed by the record.
Bytes StreamOf(Bytes const& record)
{
    Bytes bytes = {0xAA, 0xAA, 0x09, 0x55, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

Bytes Written(AttributeValueSet const& set)
{
    CAF::OutStream out(new CAFCore::CAFBinOutMemStream(256));
    set.Write(out);
    unsigned int size = 0;
    auto const* data = static_cast<unsigned char const*>(out.GetBuffer(&size));
    return Bytes(data + 16, data + size);
}

TEST(AttributeValueSetTest, RecordBytes)
{
    AttributeValueSet set;
    set.emplace_back(0x01020304u, 255u);
    set.emplace_back(7u, 0xFFFFFFFFu);
    // A record is a 2-byte version of 2, a 4-byte pair count, then each pair as two 4-byte values,
    // low byte first, so 0x01020304 is stored as 4, 3, 2, 1.
    const Bytes expected = {2, 0, 2, 0, 0, 0, 4, 3, 2, 1, 255, 0, 0, 0, 7, 0, 0, 0, 255, 255, 255, 255};
    EXPECT_EQ(Written(set), expected);

    Bytes stream = StreamOf(expected);
    CAF::InStream in(stream.data(), stream.size());
    AttributeValueSet back;
    // The pair added beforehand must be gone after the read, so reading replaces the contents
    // rather than appending to them.
    back.emplace_back(9u, 9u);
    back.Read(in);
    EXPECT_EQ(back, set);
}

TEST(AttributeValueSetTest, DamagedRecords)
{
    struct Case {
        const char* name;
        Bytes record;
        std::size_t pairs;
        bool refused;
    };
    // A version above 2 is still read in the current layout, while version 1 and an empty record
    // throw. A count larger than the data keeps the whole pairs that are present, and a missing
    // count gives no pairs and no throw.
    const Case kCases[] = {
        {"newer version read as ours", {3, 0, 1, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}, 1, false},
        {"version 1", {1, 0, 0, 0, 0, 0}, 0, true},
        {"count beyond the bytes", {2, 0, 255, 255, 255, 255, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0}, 1, false},
        {"no count", {2, 0}, 0, false},
        {"empty", {}, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes stream = StreamOf(c.record);
        CAF::InStream in(stream.data(), stream.size());
        AttributeValueSet set;
        bool refused = false;
        try {
            set.Read(in);
        } catch (CAF::XCAF const&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(set.size(), c.pairs);
    }
}

TEST(GelSizeTest, TextForms)
{
    struct Case {
        const char* name;
        const char* text;
        std::uint32_t value;
        const char* str;
    };
    // Each number is read up to its first non-digit, and the two are packed as first << 16 |
    // second. 65537 is 0x10001, so OR-ing it with 1 << 16 gives 0x00010001, which prints as 1_1;
    // text without a separator gives 0, shown as NA.
    const Case kCases[] = {
        {"larger first", "6_4", 0x00060004u, "6_4"},
        {"smaller first prints larger first", "4_6", 0x00040006u, "6_4"},
        {"no separator", "46", 0, "NA"},
        {"empty", "", 0, "NA"},
        {"only a separator", "_", 0, "NA"},
        {"second beyond 16 bits overlaps", "1_65537", 0x00010001u | 0x00010000u, "1_1"},
        {"text after numbers", "10x_2y", 0x000A0002u, "10_2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const GelSize size(c.text);
        EXPECT_EQ(static_cast<std::uint32_t>(size), c.value);
        EXPECT_EQ(size.Str().utf8StdString(), c.str);
    }
}

TEST(KSTimeTest, Parsing)
{
    // 200 zeros before the minutes and 100 before the seconds must still parse as 2:05.
    const std::string longText = std::string(200, '0') + "2:" + std::string(100, '0') + "5";
    struct Case {
        const char* name;
        std::string text;
        std::int32_t ms;
    };
    // 1:23.456 is 1 * 60000 + 23.456 * 1000 = 83456 ms; empty text gives kUndefined, and results
    // beyond 32 bits saturate at the int32 limits.
    const Case kCases[] = {
        {"empty", "", KSTime::kUndefined},
        {"seconds after colon", ":30", 30000},
        {"minutes and seconds", "2:05", 125000},
        {"fraction", "1:23.456", 83456},
        {"seconds only", "12.5", 12500},
        {"longer than any buffer", longText, 125000},
        {"not a number", "abc", 0},
        {"huge saturates", "99999999999:00", 2147483647},
        {"negative saturates", "-99999999999", -2147483647 - 1},
        {"nan is zero", "nan", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<std::int32_t>(KSTime(CAF::String(c.text.c_str()))), c.ms);
    }
}

class KSTimeCommaTest : public ks::test::CommaLocaleTest {};

TEST_F(KSTimeCommaTest, ParsingIgnoresTheDecimalComma)
{
    // Under this fixture, the '.' in 1:02.5 must still act as the decimal point, giving 62500 ms.
    EXPECT_EQ(static_cast<std::int32_t>(KSTime(CAF::String("1:02.5"))), 62500);
}

TEST(KSTimeTest, Formatting)
{
    struct Case {
        const char* name;
        std::int32_t ms;
        const char* text;
    };
    // Minutes are printed with at least two digits, so 6000000 ms prints as 100:00.000; kMax is
    // expected to print as 16:40.000, which is 1000000 ms.
    const Case kCases[] = {
        {"undefined", KSTime::kUndefined, ""},
        {"under a second", 999, "00:00.999"},
        {"zero", 0, "00:00.000"},
        {"minutes", 125000, "02:05.000"},
        {"all fields", 83456, "01:23.456"},
        {"three-digit minutes", 6000000, "100:00.000"},
        {"largest exact", KSTime::kMax, "16:40.000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(KSTime(c.ms).Str(), c.text);
    }
}

// Times are formatted on the engine's threads as well: each has its own text.
TEST(KSTimeThreadTest, EachThreadKeepsItsText)
{
    // mine is checked only after the other thread has formatted a different time, so it must not
    // point into storage that the other thread writes.
    char const* mine = KSTime(83456).Str();
    std::string theirs;
    std::thread other([&theirs] { theirs = KSTime(125000).Str(); });
    other.join();
    EXPECT_STREQ(mine, "01:23.456");
    EXPECT_EQ(theirs, "02:05.000");
}

TEST(NumLookupTest, PercentTexts)
{
    struct Case {
        int level;
        const char* text;
    };
    // The expected texts match level * 100 / 255 rounded, for example 2 gives 0.78, which rounds
    // to 1, and 254 gives 99.6, which rounds to 100; both 254 and 255 show FL.
    const Case kCases[] = {{0, "0"}, {1, "0"}, {2, "1"}, {128, "50"}, {253, "99"}, {254, "FL"}, {255, "FL"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.level);
        EXPECT_STREQ(NumLookup::Text(static_cast<std::uint8_t>(c.level)), c.text);
    }
    // A separately built table must hold the same entries as the table behind Text.
    const NumLookup::NumLookupTable other;
    EXPECT_STREQ(other.mEntries[128], "50");
}

TEST(NumLookupTest, PercentToDimmerValue)
{
    struct Case {
        int percent;
        int level;
    };
    // Percent maps back as percent * 255 / 100 rounded half up: 50 gives 127.5, which becomes 128,
    // and 1 gives 2.55, which becomes 3.
    const Case kCases[] = {{0, 0}, {1, 3}, {50, 128}, {99, 252}, {100, 255}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(lxe::PercentToDimmerValue(c.percent), c.level);
    }
}

TEST(DMXBuffTest, MergeKeepsTheHighest)
{
    unsigned char mine[] = {10, 200, 7};
    unsigned char other[] = {50, 100};
    DMXBuff into(mine, mine + 3);
    // Merge keeps the larger byte at each position over the shorter length, so the third byte, 7,
    // is untouched.
    into.Merge(DMXBuff(other, other + 2));
    EXPECT_EQ(Bytes(mine, mine + 3), (Bytes{50, 200, 7}));

    // A buffer over a null range merges as a no-op in either direction.
    DMXBuff empty(nullptr, nullptr);
    into.Merge(empty);
    empty.Merge(into);
    EXPECT_EQ(Bytes(mine, mine + 3), (Bytes{50, 200, 7}));
    EXPECT_EQ(empty.size(), 0u);
}

TEST(DMXBuffTest, OwnedBytes)
{
    DMXBuff owned(4);
    EXPECT_TRUE(owned.Owns());
    EXPECT_EQ(Bytes(owned.begin(), owned.end()), Bytes(4, 0));

    unsigned char wrapped[] = {1, 2};
    DMXBuff buffer(wrapped, wrapped + 2);
    EXPECT_FALSE(buffer.Owns());
    // Allocate turns a wrapping buffer into owned storage of the new size and returns that
    // storage's end.
    unsigned char* end = buffer.Allocate(6);
    EXPECT_TRUE(buffer.Owns());
    EXPECT_EQ(end, buffer.begin() + 6);
    EXPECT_EQ(buffer.size(), 6u);
}

TEST(FixtureSpecifierTest, TextForm)
{
    const char kId[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    struct Case {
        const char* name;
        std::string text;
        bool hasId;
        unsigned int mode;
    };
    // A bad id leaves an empty ClassId, but the mode after the comma is still read; any pieces
    // after the mode are ignored.
    const Case kCases[] = {
        {"class and mode", std::string(kId) + ",3", true, 3},
        {"no comma", kId, true, 0},
        {"not a class id", "{nonsense},2", false, 2},
        {"empty", "", false, 0},
        {"more pieces", std::string(kId) + ",4,9", true, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const FixtureSpecifier fromStd(c.text);
        const FixtureSpecifier fromString{CAF::String(c.text.c_str())};
        // The std::string and CAF::String constructors must agree on every case.
        for (const FixtureSpecifier* specifier : {&fromStd, &fromString}) {
            EXPECT_EQ(specifier->GetClassId(), c.hasId ? sys::ClassId(kId) : sys::ClassId());
            EXPECT_EQ(specifier->GetMode(), c.mode);
        }
    }
}

} // namespace
