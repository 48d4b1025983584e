/*
 * Tests the binary record of an attribute set. It covers the version 5 writer, reading versions 3
 * to 5 and later, refusing 0 to 2, the legacy fixed table of 256 attributes read by ReadV2, and
 * counts that claim more data than is present. Attribute8 and LegacyTable lay out by hand the
 * bytes the reader expects.
 */
#include "CAF/Client/Errors/CAFX.h"
#include "KSEngineBase/Fixture/FixtureAttributes.h"

#include "AttributeTypeIds.h"
#include "FixtureTestUtil.h"
#include "RecordTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace fixture_test;
using lxe::FixtureAttribute;
using lxe::FixtureAttributes;

// An 8-bit attribute of version 2 on the channel, without own list.
Bytes Attribute8(std::uint32_t type, std::uint32_t channel)
{
    // Both channel fields hold the given channel, so the Versions test sees it from GetFineChan.
    return Record()
        .U32(2)
        .U32(type)
        .Str(u"")
        .Str(u"")
        .U32(1)
        .U32(channel)
        .U32(channel)
        .Str(u"")
        .Byte(0)
        .Byte(0)
        .U32(0)
        .U32(255);
}

TEST(SetRecordTest, WrittenAsVersion5WithoutName)
{
    FixtureAttributes set(CAF::String("Named"));
    set.AddAttribute(kIntensity, 0, CAF::String());
    set.AddAttribute(kPan, 1, CAF::String());
    // Version 5 holds no name: just the version, the count, then each attribute's own record.
    EXPECT_EQ(Written(set),
              Bytes(Record().U32(5).U32(2).Append(Written(*set.GetAt(0))).Append(Written(*set.GetAt(1)))));

    // A set that reads it keeps its own name.
    RecordStream stream(Written(set));
    // The reader starts with a name and an attribute of its own; reading replaces the attributes
    // but keeps the name.
    FixtureAttributes back(CAF::String("Mine"));
    back.AddAttribute(kShutter, 9, CAF::String());
    back.Read(stream.In());
    EXPECT_FALSE(stream.Failed());
    EXPECT_EQ(Utf8(back.GetName()), "Mine");
    EXPECT_EQ(back.GetCount(), 2u);
    EXPECT_EQ(back.GetAttr(kShutter), nullptr);
    // Attributes read in are owned by the set that read them.
    EXPECT_EQ(back.GetAt(1)->GetOwner(), &back);
}

TEST(SetRecordTest, Versions)
{
    // A macro record used to fill the macro list that only version 4 carries.
    const Bytes macro = Record().U32(2).U32(1).U32(1).U32(kShutter).U32(7).Str(u"Open");
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Version 4 reads and discards its macro list, and any version above 5 reads as 5.
    const Case kCases[] = {
        {"version 3", Record().U32(3).U32(1).Append(Attribute8(kPan, 4))},
        {"version 4 drops its macros",
         Record().U32(4).U32(1).Append(Attribute8(kPan, 4)).U32(2).Append(macro).Append(macro)},
        {"version 5", Record().U32(5).U32(1).Append(Attribute8(kPan, 4))},
        {"later versions read as 5", Record().U32(77).U32(1).Append(Attribute8(kPan, 4))},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The next record starts right after the set.
        RecordStream stream(Record().Append(c.bytes).U32(0xCAFE));
        const FixtureAttributes set(nullptr, stream.In());
        ASSERT_EQ(set.GetCount(), 1u);
        EXPECT_EQ(set.GetAt(0)->GetFineChan(), 4);
        unsigned int next = 0;
        stream.In()->ReadWord32(&next);
        EXPECT_EQ(next, 0xCAFEu);
        EXPECT_FALSE(stream.Failed());
    }
    // Versions below 3 throw from the stream constructor.
    for (std::uint32_t version : {0u, 1u, 2u}) {
        RecordStream stream(Record().U32(version).U32(0));
        EXPECT_THROW(FixtureAttributes(nullptr, stream.In()), CAF::XCAF) << version;
    }
}

// The attribute table of old files: 256 entries of 24 bytes, then name pairs
// and discrete lists, each list ended by an index of 0.
class LegacyTable {
public:
    // Writes the kind at offset 4 of the type's 24-byte entry, the single or fine channel at 8 and
    // the coarse channel at 12, all little-endian.
    LegacyTable& Entry(std::uint32_t type, std::uint32_t kind, std::uint16_t singleOrFine,
                       std::uint16_t coarse)
    {
        Put(type * 24 + 4, kind, 4);
        Put(type * 24 + 8, singleOrFine, 2);
        Put(type * 24 + 12, coarse, 2);
        return *this;
    }
    Bytes Table() const { return mTable; }

private:
    void Put(std::size_t offset, std::uint32_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            mTable[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    }

    // Unused bytes are filled with 0xEE, which reading must ignore.
    Bytes mTable = Bytes(256 * 24, 0xEE);
};

TEST(SetRecordTest, LegacyTable)
{
    LegacyTable table;
    // Every type gets kind 0, so only the three entries set below become attributes.
    for (std::uint32_t type = 0; type < 256; ++type)
        table.Entry(type, 0, 0xEEEE, 0xEEEE);
    // Kind 3 gives an 8-bit attribute and kind 2 a 16-bit one with fine then coarse; kind 4 also
    // takes its coarse channel from offset 12.
    table.Entry(kIntensity, 3, 5, 0xEEEE).Entry(kColorWheel, 2, 7, 6).Entry(kPan, 4, 9, 8);
    // After the table come name pairs, each an index and two strings, ended by index 0. A later
    // pair for the same type replaces an earlier one, and index 499 is accepted though no
    // attribute matches it. Then come discrete lists, each an index, a count and value-name pairs,
    // also ended by index 0.
    const Bytes bytes = Record()
                            .Append(table.Table())
                            .U32(kColorWheel)
                            .Str(u"first A")
                            .Str(u"first B")
                            .U32(kColorWheel)
                            .Str(u"wheel A")
                            .Str(u"Wheel")
                            .U32(499)
                            .Str(u"unused")
                            .Str(u"unused")
                            .U32(0)
                            .U32(kPan)
                            .U32(2)
                            .U32(0)
                            .Str(u"off")
                            .U32(255)
                            .Str(u"on")
                            .U32(0)
                            .U32(0xCAFE);
    RecordStream stream(bytes);
    FixtureAttributes set;
    set.ReadV2(stream.In());
    EXPECT_FALSE(stream.Failed());
    // Only the trailing 0xCAFE word is left, so the reader stopped at the end of the lists.
    EXPECT_EQ(stream.Remaining(), 4u);
    ASSERT_EQ(set.GetCount(), 3u);

    const FixtureAttribute& intensity = *set.GetAt(0);
    EXPECT_EQ(intensity.GetType(), kIntensity);
    EXPECT_EQ(intensity.GetNumChannels(), 1u);
    EXPECT_EQ(intensity.GetFineChan(), 5);
    // An 8-bit attribute tops out at 255, a 16-bit one at 65535.
    EXPECT_EQ(intensity.GetDmxHi(), 255);
    EXPECT_EQ(Utf8(intensity.GetName()), "");

    const FixtureAttribute& wheel = *set.GetAt(1);
    EXPECT_EQ(wheel.GetNumChannels(), 2u);
    EXPECT_EQ(wheel.GetCourseChan(), 6);
    EXPECT_EQ(wheel.GetFineChan(), 7);
    EXPECT_EQ(wheel.GetDmxHi(), 65535);
    EXPECT_EQ(Utf8(wheel.GetName()), "Wheel");
    // The first string of the later pair becomes the extra text and its second the name.
    EXPECT_EQ(Utf8(wheel.GetExtraText()), "wheel A");

    EXPECT_EQ(set.GetAt(2)->GetCourseChan(), 8);
    EXPECT_EQ(set.GetAt(2)->GetOwner(), &set);
}

TEST(SetRecordTest, LegacyTableRefusesUnknownKindsAndIndexes)
{
    struct Case {
        const char* name;
        std::uint32_t kind;
        std::uint32_t pairIndex;
        std::uint32_t listIndex;
    };
    // Kinds 1, 5 and above throw where kinds 0, 2, 3 and 4 do not. Name pair and list indexes of
    // 500 throw, where 499 in the table test did not.
    const Case kCases[] = {
        {"kind 1", 1, 0, 0},
        {"kind 5", 5, 0, 0},
        {"kind 6", 6, 0, 0},
        {"kind far beyond", 0xFFFFFFFFu, 0, 0},
        {"name pair index 500", 3, 500, 0},
        {"discrete list index 500", 3, 0, 500},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LegacyTable table;
        for (std::uint32_t type = 0; type < 256; ++type)
            table.Entry(type, 0, 0, 0);
        // Only Pan gets the kind under test; every other entry has kind 0.
        table.Entry(kPan, c.kind, 1, 0);
        Record record;
        record.Append(table.Table());
        // Each section is ended by an index of 0, whether or not an entry comes before it.
        if (c.pairIndex)
            record.U32(c.pairIndex).Str(u"A").Str(u"B");
        record.U32(0);
        if (c.listIndex)
            record.U32(c.listIndex).U32(0);
        record.U32(0);
        RecordStream stream(record);
        FixtureAttributes set;
        try {
            set.ReadV2(stream.In());
            ADD_FAILURE() << "read";
        } catch (const CAF::XCAF& error) {
            EXPECT_EQ(static_cast<std::uint32_t>(error.Result()), 0x80048204u);
        }
    }
}

TEST(SetRecordTest, HugeCountsEndWithTheData)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Each case claims 0xFFFFFFFF items with at most one present: attributes, version 4 macros,
    // and the states of one macro.
    const Case kCases[] = {
        {"attributes", Record().U32(5).U32(0xFFFFFFFFu).Append(Attribute8(kPan, 1))},
        {"macros", Record().U32(4).U32(0).U32(0xFFFFFFFFu).U32(1).U32(0)},
        {"macro states", Record().U32(4).U32(0).U32(1).U32(1).U32(0xFFFFFFFFu).U32(1).U32(kPan).U32(1)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordStream stream(c.bytes);
        try {
            // Reading may throw, or return with at most the one attribute the bytes hold; either
            // way the stream must end up failed.
            FixtureAttributes set(nullptr, stream.In());
            EXPECT_LE(set.GetCount(), 1u);
        } catch (const CAF::XCAF&) {
        }
        EXPECT_TRUE(stream.Failed());
    }
}

} // namespace
