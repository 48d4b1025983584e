/*
 * Tests AttributeSelection, which keeps one flag per attribute index up to kMaxNumAttributes,
 * using a fake channel map and a fake attribute set. FakeChannelMap numbers each channel's types
 * consecutively and counts references, so a test can see that a selection holds its map. Written
 * serialises a selection and drops the 16-byte stream header; ReadInto puts a header back and
 * reads; Header builds the version and count that open a record.
 */
#include "KSEngineBase/Client/AttributeSelection.h"

#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/CAFCore/Persist/MemStreams.h"
#include "CAF/Client/Errors/CAFX.h"
#include "KSEngineBase/Client/AttributeSet.h"
#include "KSEngineBase/Client/EngineTypes.h"
#include "Support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

using lxe::AttributeSelection;

// Registers the framework environment with gtest, which sets it up before any test runs; the
// pointer itself is unused.
const auto* const gFramework = ::testing::AddGlobalTestEnvironment(new ks::test::FrameworkEnvironment);

using Bytes = std::vector<unsigned char>;

// Channels with consecutive attribute indexes, intensity first: channel c
// holds the types of mTypes[c], numbered on from the previous channel's end.
class FakeChannelMap : public IChannelMap {
public:
    explicit FakeChannelMap(std::vector<std::vector<unsigned int>> types) : mTypes(std::move(types))
    {
        // index runs on across channels, so mFirst[c] is channel c's first index and the final
        // extra entry marks the end of the last channel; for the shared map mFirst is {0, 1, 4,
        // 6}.
        unsigned int index = 0;
        for (std::size_t channel = 0; channel < mTypes.size(); ++channel) {
            mFirst.push_back(index);
            for (unsigned int type : mTypes[channel])
                mIndexes[Key(static_cast<int>(channel), type)] = index++;
        }
        mFirst.push_back(index);
    }

    static unsigned int Key(int channel, unsigned int type)
    {
        // The channel goes in the high 16 bits and the type in the low 16, so Key(1, 4) is
        // 0x10004; types must fit in 16 bits to stay distinct.
        return static_cast<unsigned int>(channel) << 16 | type;
    }

    HRESULT QueryInterface(_GUID const&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count is public and starts at 0, so tests can read how many references are held; Release
    // frees nothing when the count drops.
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override { return --mRefCount; }

    // Attribute ids map to index id + 100.
    unsigned int GetAttributeIndex(unsigned int attributeId) const override { return attributeId + 100; }
    unsigned int GetChannelAttributeIndex(unsigned int key) const override { return mIndexes.at(key); }
    int GetLastChannelNum() const override { return static_cast<int>(mTypes.size()); }
    unsigned int GetFirstAttributeIndex(int channel) const override { return mFirst[channel]; }
    unsigned int GetEndAttributeIndex(int channel) const override { return mFirst[channel + 1]; }
    bool HasChannelAttribute(unsigned int key) const override { return mIndexes.count(key) != 0; }

    ULONG mRefCount = 0;

private:
    std::vector<std::vector<unsigned int>> mTypes;
    std::map<unsigned int, unsigned int> mIndexes;
    std::vector<unsigned int> mFirst;
};

class FakeAttributeSet : public lxe::AttributeSet {
public:
    FakeAttributeSet(unsigned int size, std::set<unsigned int> ids) : mSize(size), mIds(std::move(ids)) {}
    unsigned int Size() const override { return mSize; }
    unsigned int NextId(unsigned int from) const override
    {
        auto it = mIds.lower_bound(from);
        // When no id at or after from remains, mSize is returned to mark the end.
        return it == mIds.end() ? mSize : *it;
    }

private:
    unsigned int mSize;
    std::set<unsigned int> mIds;
};

std::set<unsigned int> Selected(AttributeSelection const& selection)
{
    std::set<unsigned int> indexes;
    for (unsigned int i = 0; i < AttributeSelection::kMaxNumAttributes; ++i)
        if (selection.IsSelected(i))
            indexes.insert(i);
    return indexes;
}

Bytes Written(AttributeSelection const& selection)
{
    CAF::OutStream out(new CAFCore::CAFBinOutMemStream(9000));
    selection.Write(out);
    unsigned int size = 0;
    auto const* data = static_cast<unsigned char const*>(out.GetBuffer(&size));
    return Bytes(data + 16, data + size);
}

// Reads the record, after a current stream header, into the selection.
void ReadInto(AttributeSelection& selection, Bytes const& record)
{
    Bytes bytes = {0xAA, 0xAA, 0x09, 0x55, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), record.begin(), record.end());
    CAF::InStream in(bytes.data(), bytes.size());
    selection.Read(in);
}

Bytes Header(unsigned int version, unsigned int count)
{
    return {static_cast<unsigned char>(version),
            0,
            0,
            0,
            static_cast<unsigned char>(count),
            static_cast<unsigned char>(count >> 8),
            static_cast<unsigned char>(count >> 16),
            static_cast<unsigned char>(count >> 24)};
}

// Channel 0: intensity (1) only; channel 1: intensity, pan (4), tilt (5);
// channel 2: intensity and a colour (20).
FakeChannelMap& Map()
{
    // This function-local static gives every test the same map, so its reference count carries
    // over from test to test; this is why HoldsItsMapForItsLifetime compares against the count
    // taken first.
    static FakeChannelMap map({{1}, {1, 4, 5}, {1, 20}});
    return map;
}

TEST(AttributeSelectionTest, HoldsItsMapForItsLifetime)
{
    const ULONG before = Map().mRefCount;
    {
        AttributeSelection selection(&Map());
        EXPECT_EQ(Map().mRefCount, before + 1);
        EXPECT_EQ(selection.Count(), 0u);
    }
    EXPECT_EQ(Map().mRefCount, before);
    AttributeSelection unmapped(nullptr);
    EXPECT_EQ(unmapped.GetChannelMap(), nullptr);
}

TEST(AttributeSelectionTest, BuiltFromAnAttributeSetAndFromLevels)
{
    const FakeAttributeSet set(64, {0, 7, 63});
    // Ids 0, 7 and 63 become indexes 100, 107 and 163 through GetAttributeIndex's offset of 100.
    EXPECT_EQ(Selected(AttributeSelection(&Map(), set)), (std::set<unsigned int>{100, 107, 163}));

    lxe::AttributeValueSet levels;
    levels.emplace_back(3u, 255u);
    levels.emplace_back(9u, 0u);
    EXPECT_EQ(Selected(levels.GetAttributes(&Map())), (std::set<unsigned int>{103, 109}));
}

TEST(AttributeSelectionTest, RecordRoundTripsBitForBit)
{
    AttributeSelection selection(&Map());
    for (unsigned int index : {0u, 1u, 4095u, 8191u})
        selection.Select(index, true);
    const Bytes record = Written(selection);
    // A record is the 8-byte header followed by one byte for each of the 8192 indexes, set to 1
    // where the index is selected.
    ASSERT_EQ(record.size(), 8u + 8192u);
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 8), Header(1, 8192));
    EXPECT_EQ(record[8 + 4095], 1);
    EXPECT_EQ(record[8 + 4096], 0);

    AttributeSelection back(&Map());
    // Selecting 5 before the read shows that a full record replaces every earlier flag.
    back.Select(5, true);
    ReadInto(back, record);
    EXPECT_TRUE(back == selection);
}

TEST(AttributeSelectionTest, ShortAndDamagedRecords)
{
    // Three stored bits: bits from 3 on keep their values.
    AttributeSelection partial(&Map());
    partial.Select(1, true);
    partial.Select(10, true);
    Bytes record = Header(1, 3);
    record.insert(record.end(), {1, 0, 7});
    ReadInto(partial, record);
    // The stored bytes 1, 0 and 7 set index 0, clear index 1 and set index 2, so any nonzero byte
    // selects; index 10 lies past the stored count and keeps its value.
    EXPECT_EQ(Selected(partial), (std::set<unsigned int>{0, 2, 10}));

    // Cut short: no bit changes.
    AttributeSelection cut(&Map());
    cut.Select(1, true);
    Bytes shortRecord = Header(1, 8192);
    shortRecord.insert(shortRecord.end(), 100, 0);
    // A header claiming 8192 flags but followed by only 100 zero bytes must leave index 1 set, so
    // nothing is applied from a short record.
    ReadInto(cut, shortRecord);
    EXPECT_EQ(Selected(cut), (std::set<unsigned int>{1}));

    AttributeSelection newer(&Map());
    // Version 2 throws lxe::NeedAppUpdate, and a count of 8193, one more than the indexes, is
    // refused with XCAF.
    EXPECT_THROW(ReadInto(newer, Header(2, 0)), lxe::NeedAppUpdate);
    AttributeSelection tooMany(&Map());
    EXPECT_THROW(ReadInto(tooMany, Header(1, 8193)), CAF::XCAF);
}

TEST(AttributeSelectionTest, SelectRangeTouchesOnlyWhatTheMapHolds)
{
    AttributeSelection selection(&Map());
    // Channels 1 and 2, types 4 to 20: pan and tilt of channel 1 only.
    selection.SelectRange(&Map(), 1, 3, 4, 21, true);
    EXPECT_EQ(Selected(selection), (std::set<unsigned int>{2, 3, 5}));
    selection.SelectRange(&Map(), 1, 2, 5, 6, false);
    EXPECT_EQ(Selected(selection), (std::set<unsigned int>{2, 5}));
    // An empty block of channels changes nothing.
    selection.SelectRange(&Map(), 0, 0, 0, 500, true);
    EXPECT_EQ(Selected(selection), (std::set<unsigned int>{2, 5}));
    // All three channels with type 1 add each channel's intensity index: 0, 1 and 4.
    selection.SelectRange(&Map(), 0, 3, 1, 2, true);
    EXPECT_EQ(Selected(selection), (std::set<unsigned int>{0, 1, 2, 4, 5}));
}

TEST(AttributeSelectionTest, SelectNonIntensityAttributes)
{
    AttributeSelection selection(&Map());
    // Channel 0 holds only intensity, so nothing is selected; channels 1 and 2 give their
    // non-intensity indexes 2, 3 and 5.
    selection.SelectNonIntAttributes(0);
    EXPECT_EQ(selection.Count(), 0u);
    selection.SelectNonIntAttributes(std::vector<int>{1, 2});
    EXPECT_EQ(Selected(selection), (std::set<unsigned int>{2, 3, 5}));
}

TEST(AttributeSelectionTest, OrCombinesSelections)
{
    AttributeSelection a(&Map());
    AttributeSelection b(&Map());
    a.Select(1, true);
    b.Select(8000, true);
    // |= adds b's flags to a and leaves b unchanged.
    a |= b;
    EXPECT_EQ(Selected(a), (std::set<unsigned int>{1, 8000}));
    EXPECT_EQ(Selected(b), (std::set<unsigned int>{8000}));
}

} // namespace
