/*
 * Tests how fixture index entries are built from a fixture class, one per mode, and how copies of
 * an entry share one record. Also tests how a ModeId packs a FixtureId with a mode number, and
 * what the base FixtureStore matches. Classes come from MakeClass in the shared store test
 * helpers. gAddFixtureIndexEntries appends to the caller's vector and tags each new entry with the
 * fixture id it is given.
 */
#include "KSFixtureLib/FixtureIndexEntry.h"
#include "KSFixtureLib/FixtureStore.h"

#include "StoreTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace store_test;

TEST(FixtureIndexEntryTest, OneEntryPerModeWithDisplayTexts)
{
    // Each case gives a class's per-mode channel counts and the display texts expected for them,
    // in order.
    struct Case {
        const char* name;
        std::initializer_list<unsigned int> modes;
        std::vector<std::string> want;
    };
    const Case kCases[] = {
        {"one mode has no mode part", {12}, {"Wash (Chn = 12)"}},
        {"three modes are numbered from 1",
         {8, 16, 24},
         {"Wash (Mode 1) (Chn = 8)", "Wash (Mode 2) (Chn = 16)", "Wash (Mode 3) (Chn = 24)"}},
        {"no mode, no entry", {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto fixtureClass = MakeClass("Wash", "Acme", c.modes);
        std::vector<lxe::FixtureIndexEntry> entries;
        // Appends for fixture id 4. Every entry must carry that id, its 0-based mode and the
        // class's mode count.
        lxe::gAddFixtureIndexEntries(fixtureClass.Get(), entries, 4);
        EXPECT_EQ(Names(entries), c.want);
        for (std::size_t m = 0; m < entries.size(); ++m) {
            EXPECT_EQ(entries[m].GetFixtureId(), lxe::FixtureId(4));
            EXPECT_EQ(entries[m].GetRep()->GetMode(), m);
            EXPECT_EQ(entries[m].GetRep()->GetModeCount(), entries.size());
        }
    }
}

TEST(FixtureIndexEntryTest, RecordCarriesTheClassValues)
{
    const sys::ClassId guid(sys::ClassId::Generate);
    const auto fixtureClass = MakeClass("Spot", "Acme", {7}, guid, lxe::kFixtureFlagLocked);
    std::vector<lxe::FixtureIndexEntry> entries;
    // A prior entry shows that new entries are appended, not written over: the class's one entry
    // lands at index 1.
    entries.emplace_back(new lxe::FixtureIndexEntryRep(guid, "x", "y", 0, 0, 1, 1), lxe::FixtureId(0));
    // The largest 32-bit id must come back whole in the entry's FixtureId.
    lxe::gAddFixtureIndexEntries(fixtureClass.Get(), entries, 0xFFFFFFFFu);
    ASSERT_EQ(entries.size(), 2u);
    const lxe::FixtureIndexEntryRep& rep = *entries[1].GetRep();
    EXPECT_EQ(rep.GetShortName(), CAF::String("Spot"));
    EXPECT_EQ(rep.GetManufacturer(), CAF::String("Acme"));
    EXPECT_EQ(rep.GetClassId(), guid);
    EXPECT_EQ(rep.GetFlags(), lxe::kFixtureFlagLocked);
    EXPECT_EQ(rep.GetChannels(), 7u);
    EXPECT_EQ(entries[1].GetFixtureId().GetIndex(), 0xFFFFFFFFull);
}

TEST(FixtureIndexEntryTest, ModeAndChannelCountsBeyondTheirWidthAreCapped)
{
    // 300 modes of 70000 channels each overflow both counts. Entries stop at 255, numbered 0 to
    // 254, and channels are capped at 65535.
    lxe::FixtureDefn defn;
    for (int m = 0; m < 300; ++m)
        defn.Add(new lxe::FixtureModeDefn(CAF::String("M"), 70000));
    const COMPtr<lxe::FixtureClass> fixtureClass(
        new lxe::FixtureClass(sys::ClassId(sys::ClassId::Generate), {}, 0, "", "Big", "Acme", defn));
    std::vector<lxe::FixtureIndexEntry> entries;
    lxe::gAddFixtureIndexEntries(fixtureClass.Get(), entries, 1);
    ASSERT_EQ(entries.size(), 255u);
    EXPECT_EQ(entries.back().GetRep()->GetMode(), 254u);
    EXPECT_EQ(entries.back().GetRep()->GetModeCount(), 255u);
    EXPECT_EQ(entries.back().GetRep()->GetChannels(), 65535u);
}

TEST(FixtureIndexEntryTest, CopiesShareOneRecord)
{
    // Once first takes the record and copy shares it, the count reads 2. A flag added through
    // const first then shows through copy.
    auto* rep = new lxe::FixtureIndexEntryRep(sys::ClassId(sys::ClassId::Generate), "A", "B", 0, 0, 1, 3);
    const lxe::FixtureIndexEntry first(rep, lxe::FixtureId(2));
    const lxe::FixtureIndexEntry copy = first;
    EXPECT_EQ(rep->GetRefCount(), 2);
    first.GetRep()->AddFlags(lxe::kFixtureFlagLocal);
    EXPECT_EQ(copy.GetRep()->GetFlags(), lxe::kFixtureFlagLocal);
}

TEST(FixtureIndexEntryTest, ModeIdPacksFixtureAndMode)
{
    // The mode sits in the low 8 bits and the fixture id above them, so 0x123456789A with mode 200
    // keeps 200 in the low byte. Ordering therefore compares fixture before mode: fixture 1 mode
    // 255 sorts before fixture 2 mode 0.
    const lxe::ModeId id(lxe::FixtureId(0x123456789Aull), 200);
    EXPECT_EQ(id.GetIndex() & 0xFF, 200u);
    EXPECT_EQ(id.GetMode(), 200u);
    EXPECT_EQ(id.GetFixtureId(), lxe::FixtureId(0x123456789Aull));
    EXPECT_TRUE(lxe::ModeId(lxe::FixtureId(1), 255) < lxe::ModeId(lxe::FixtureId(2), 0));
    // (1 << 56) - 1 is the largest fixture id that fits above the 8 mode bits, and it must
    // round-trip.
    EXPECT_EQ(lxe::ModeId(lxe::FixtureId((1ull << 56) - 1), 1).GetFixtureId().GetIndex(), (1ull << 56) - 1);
}

TEST(FixtureIndexEntryDeathTest, ModeIdOfATooLargeFixtureIdStops)
{
    // One past that largest id must stop the process with the range assertion.
    EXPECT_DEATH(lxe::ModeId(lxe::FixtureId(1ull << 56), 0),
                 "fixtureId.GetIndex\\(\\) < \\(1ull << \\(64 - 8\\)\\)");
}

TEST(FixtureIndexEntryTest, BaseStoreMatchesNothing)
{
    // Every other store method is overridden to return nothing, so GetMatchingModeIndex runs as
    // the base class has it. Over an empty index it must match no mode.
    struct EmptyStore : lxe::FixtureStore {
        std::vector<sys::ClassId> GetFixturesClassIds() override { return {}; }
        std::vector<lxe::FixtureIndexEntry> GetIndex() override { return {}; }
        std::vector<lxe::FixtureIndexEntry> GetIndex(lxe::ManufacturerId) override { return {}; }
        std::vector<lxe::ManufacturerIndexEntry> GetManufacturerIndex() override { return {}; }
        COMPtr<IFixtureClass> GetClass(lxe::FixtureId) override { return {}; }
        COMPtr<IFixtureClass> GetClass(sys::ClassId const&) override { return {}; }
        void Add(IFixtureClass*) override {}
    } store;
    EXPECT_TRUE(store.GetMatchingModeIndex(lxe::FixtureDefn()).empty());
}

} // namespace
