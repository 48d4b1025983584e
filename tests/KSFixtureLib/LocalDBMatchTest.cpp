/*
 * Checks the local store's matching-mode search against the single-statement oracle on hand-built
 * and random fixture definitions. Each test stores fixtures under manufacturers 7 and 9, and Match
 * runs the store's search, compares it with the oracle whenever the oracle can build its
 * statement, and returns the store's result as text. Expected strings read "manufacturer:
 * fixture/mode ...;", so "7: 5/0 5/2;" means modes 0 and 2 of fixture 5 under manufacturer 7.
 */
#include "KSFixtureLib/LocalFixtureDBImpl.h"

#include "LocalDBMatchOracle.h"
#include "LocalDBTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>

namespace {

using namespace localdb_test;
using lxe::FixtureId;
using lxe::ManufacturerId;
using lxe::MatchingModeIndex;
using lxe::ModeId;

// Turns an index into text so the store's result and the oracle's compare as strings; an empty
// index gives an empty string.
std::string Describe(MatchingModeIndex const& matches)
{
    std::ostringstream text;
    for (auto const& [manufacturer, modes] : matches) {
        text << manufacturer.GetIndex() << ":";
        for (ModeId mode : modes)
            text << " " << mode.GetFixtureId().GetIndex() << "/" << int(mode.GetMode());
        text << ";";
    }
    return text.str();
}

class LocalDBMatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDb = std::make_unique<lxe::LocalFixtureDBImpl>(mFolder.Path());
        ASSERT_TRUE(mDb->AppendManufacturer(7, "Maker"));
        ASSERT_TRUE(mDb->AppendManufacturer(9, "Other"));
    }

    // An ASSERT failure here returns only from this helper; the calling test goes on.
    void Store(int id, lxe::FixtureDefn const& defn, int manufacturer = 7)
    {
        ASSERT_TRUE(mDb->AddFixture(RowOf(*MakeClass("F", defn), id, manufacturer)));
    }

    // Ours, checked against the single statement wherever SQLite takes it.
    std::string Match(lxe::FixtureDefn const& defn)
    {
        const MatchingModeIndex ours = mDb->GetMatchingModeIndex(defn);
        const auto oracle = OracleMatchingModeIndex(*mDb->GetLocalDB(), defn);
        // When the oracle is null, the store's answer is returned unchecked.
        if (oracle)
            EXPECT_EQ(Describe(ours), Describe(*oracle));
        return Describe(ours);
    }

    CacheFolder mFolder;
    std::unique_ptr<lxe::LocalFixtureDBImpl> mDb;
};

// Fields run type, channel count, coarse channel, fine channel and name, then optional value range
// and list name; kPan16 asks coarse 0, which puts no condition on the coarse channel.
const AttrDesc kDim = {1, 1, 0, 0, "Dim"};
const AttrDesc kPan16 = {3, 2, 0, 1, "Pan", 0, 255};

TEST_F(LocalDBMatchTest, ChannelCountAloneMatchesEveryModeOfThatCount)
{
    Store(5, MakeDefn({{"A", 8, {}}, {"B", 12, {}}, {"C", 8, {{kDim}}}}));
    Store(6, MakeDefn({{"A", 8, {}}}), 9);
    // Mode C matches despite its Dim attribute because no attribute is asked; fixture 6 falls
    // under manufacturer 9. An empty definition gives "" from both searches.
    EXPECT_EQ(Match(MakeDefn({{"Q", 8, {}}})), "7: 5/0 5/2;9: 6/0;");
    EXPECT_EQ(Match(MakeDefn({})), "");
}

TEST_F(LocalDBMatchTest, ZeroValuesAskOnlyForAnAttributeRow)
{
    Store(5, MakeDefn({{"A", 8, {}}, {"B", 8, {{kDim}}}}));
    const AttrDesc zero = {0, 0, 0, 0, "", 0, 0};
    // Two all-zero attributes need only attribute rows of an 8-channel mode: A has none and fails,
    // and B's single Dim row is taken by both aliases.
    EXPECT_EQ(Match(MakeDefn({{"Q", 8, {{zero, zero}}}})), "7: 5/1;");
}

TEST_F(LocalDBMatchTest, SixteenBitAttributeFixesOnlyTheFineChannel)
{
    Store(5, MakeDefn({{"A", 8, {{kPan16}}}}));
    Store(6, MakeDefn({{"A", 8, {{{3, 2, 5, 1, "Pan", 0, 255}}}}}));
    Store(7, MakeDefn({{"A", 8, {{{3, 2, 0, 2, "Pan", 0, 255}}}}}));
    // Fixture 6 differs in coarse channel 5, which is not asked, and matches; fixture 7 has fine
    // channel 2 against the asked 1 and does not.
    EXPECT_EQ(Match(MakeDefn({{"Q", 8, {{kPan16}}}})), "7: 5/0 6/0;");
}

TEST_F(LocalDBMatchTest, RangesMustSitOnTheirOwnAttribute)
{
    const std::vector<ListDesc> lists = {
        {"Colours", {{0, 10, "Red", 0xFFFF0000u}, {11, 20, "Blue", std::nullopt}}},
        {"Gobos", {{0, 9, "Open", std::nullopt}, {10, 19, "Star", std::nullopt}}}};
    // Same list names with the ranges exchanged, so fixture 6 holds Open and Star under its Colour
    // attribute.
    const std::vector<ListDesc> swapped = {{"Colours", lists[1].ranges}, {"Gobos", lists[0].ranges}};
    auto defn = [](std::vector<ListDesc> const& valueLists) {
        return MakeDefn(
            {{"A", 4, {{{2, 1, 0, 0, "Colour", 0, 255, "Colours"}, {8, 1, 1, 1, "Gobo", 0, 255, "Gobos"}}}}},
            valueLists);
    };
    Store(5, defn(lists));
    Store(6, defn(swapped));
    // Red and Blue are asked on the Colour attribute's wheel rows; fixture 6 stores them only
    // under its Gobo attribute.
    EXPECT_EQ(Match(defn(lists)), "7: 5/0;");
}

// A fixture may hold two lists of one name: the stored wheel rows and the
// search both take the later one, as a lookup by name does.
TEST_F(LocalDBMatchTest, OfListsOfOneNameTheLaterIsStoredAndSought)
{
    const RangeDesc open = {0, 9, "Open", std::nullopt};
    const RangeDesc star = {10, 19, "Star", std::nullopt};
    auto defn = [](RangeDesc const& range) {
        return MakeDefn({{"A", 4, {{{8, 1, 0, 0, "Gobo", 0, 255, "Gobos"}}}}}, {{"Gobos", {range}}});
    };
    lxe::FixtureDefn held = defn(open);
    lxe::AttributeValuesList later;
    later.SetName(CAF::String("Gobos"));
    later.Add(lxe::AttrValueRange(star.lo, star.hi, CAF::String(star.name)));
    // held now has two lists named Gobos, Open first and Star later.
    held.Append(later);
    Store(5, held);
    // Only the later list, Star, is stored, so asking for Open finds nothing, and held itself is
    // sought with Star.
    EXPECT_EQ(Match(defn(star)), "7: 5/0;");
    EXPECT_EQ(Match(defn(open)), "");
    EXPECT_EQ(Match(held), "7: 5/0;");
}

TEST_F(LocalDBMatchTest, ManyModesEachMatchTheirOwnTwin)
{
    std::vector<ModeDesc> modes;
    std::vector<std::vector<AttrDesc>> cells;
    // Eleven modes of twelve attributes: each sub-select joins 13 tables, within SQLite's limit,
    // and suffixes run from _0_0 to _10_11. Each attribute's value range minimum is its mode
    // index, so modes differ, while mode 0's zero asks nothing.
    for (unsigned int m = 0; m < 11; ++m) {
        std::vector<AttrDesc> attributes;
        for (unsigned short a = 0; a < 12; ++a)
            attributes.push_back(
                {static_cast<unsigned int>(256 + a), 1, a, a, "X", static_cast<unsigned short>(m), 200});
        cells.push_back(attributes);
    }
    for (unsigned int m = 0; m < 11; ++m)
        modes.push_back({"M", 12, {cells[m]}});
    Store(5, MakeDefn(modes));
    // Only the last mode's twin: a mix-up of the placeholders of modes 1 and 10 would show.
    Store(6, MakeDefn({{"T", 12, {cells[10]}}}));
    EXPECT_EQ(Match(MakeDefn({{"Q", 12, {cells[10]}}})), "7: 5/10 6/0;");
    // All eleven modes union eleven sub-selects; every mode of fixture 5 comes back, plus fixture
    // 6's twin of mode 10.
    EXPECT_EQ(Match(MakeDefn(modes)), "7: 5/0 5/1 5/2 5/3 5/4 5/5 5/6 5/7 5/8 5/9 5/10 6/0;");
}

// Beyond SQLite's 64 tables of one join: the single statement fails, the search does not.
TEST_F(LocalDBMatchTest, LargeModeFindsItsTwin)
{
    // 30 ranges, 0 to 7, 8 to 15 and so on up to 232 to 239, all in the list "Big", which only
    // attribute 0 uses.
    ListDesc list = {"Big", {}};
    for (unsigned short r = 0; r < 30; ++r)
        list.ranges.push_back(
            {static_cast<unsigned short>(r * 8), static_cast<unsigned short>(r * 8 + 7), "R", std::nullopt});
    std::vector<AttrDesc> attributes;
    for (unsigned short a = 0; a < 40; ++a)
        attributes.push_back(
            {static_cast<unsigned int>(256 + a % 25), 1, a, a, "A", 0, 255, a == 0 ? "Big" : ""});
    // One sub-select needs modes plus 40 attribute and 30 wheel aliases, 71 tables, so the
    // oracle's prepare fails.
    const lxe::FixtureDefn defn = MakeDefn({{"Big", 40, {attributes}}}, {list});
    Store(5, defn);
    // Fixture 6 differs only in the last attribute's coarse channel, 41 instead of 39, so it must
    // not match.
    attributes[39].coarse = 41;
    Store(6, MakeDefn({{"Big", 40, {attributes}}}, {list}));
    EXPECT_FALSE(OracleMatchingModeIndex(*mDb->GetLocalDB(), defn).has_value());
    EXPECT_EQ(Match(defn), "7: 5/0;");
}

// Random fixtures drawn from small pools of values, so that matches happen,
// searched for with definitions taken from them and loosened or changed.
TEST_F(LocalDBMatchTest, AgreesWithTheSingleStatementOnRandomDefinitions)
{
    // A fixed seed keeps the fixtures and queries the same on every run.
    std::mt19937 random(20260112);
    auto pick = [&random](int count) { return static_cast<int>(random() % count); };
    const char* const kNames[] = {"", "Dim", "Pan", "Col"};
    // With loosen, about a third of attribute types become 0 and are not asked; stored fixtures
    // always have types 1 to 3.
    auto randomDefn = [&](bool loosen) {
        std::vector<ListDesc> lists = {{"L0", {}}, {"L1", {}}};
        for (ListDesc& list : lists) {
            // Each list gets 1 to 3 ranges with starts 0 to 2, ends 5 to 7 and one of two colours
            // or none, so equal ranges recur across fixtures.
            for (int r = pick(3); r >= 0; --r)
                list.ranges.push_back(
                    {static_cast<unsigned short>(pick(3)),
                     static_cast<unsigned short>(pick(3) + 5),
                     kNames[pick(4)],
                     pick(2) ? std::optional<std::uint32_t>(0xFF000000u + pick(2)) : std::nullopt});
        }
        std::vector<ModeDesc> modes;
        for (int m = pick(3); m >= 0; --m) {
            std::vector<AttrDesc> attributes;
            // At most three attributes per mode, each with at most 3 ranges, keep a sub-select at
            // 13 tables or fewer, which is why the oracle must succeed below.
            for (int a = pick(4); a > 0; --a) {
                const unsigned short channel = static_cast<unsigned short>(pick(3));
                attributes.push_back({static_cast<unsigned int>(loosen && pick(3) == 0 ? 0 : 1 + pick(3)),
                                      static_cast<unsigned int>(1 + pick(2)),
                                      channel,
                                      static_cast<unsigned short>(channel + 1),
                                      kNames[pick(4)],
                                      static_cast<unsigned short>(pick(2)),
                                      static_cast<unsigned short>(254 + pick(2)),
                                      pick(3) == 0  ? "L0"
                                          : pick(2) ? "L1"
                                                    : ""});
            }
            // 1 to 3 modes of 4 or 5 channels each.
            modes.push_back({"M", static_cast<unsigned int>(4 + pick(2)), {attributes}});
        }
        return MakeDefn(modes, lists);
    };
    for (int id = 1; id <= 60; ++id)
        Store(id, randomDefn(false), pick(2) ? 7 : 9);
    int found = 0;
    for (int q = 0; q < 80; ++q) {
        SCOPED_TRACE(q);
        const lxe::FixtureDefn query = randomDefn(true);
        const auto oracle = OracleMatchingModeIndex(*mDb->GetLocalDB(), query);
        // ASSERT stops at the first refusal, since later queries would have no reference.
        ASSERT_TRUE(oracle.has_value());
        EXPECT_EQ(Describe(mDb->GetMatchingModeIndex(query)), Describe(*oracle));
        found += oracle->empty() ? 0 : 1;
    }
    // More than 10 of the 80 queries must find matches, so agreement is not merely both sides
    // returning empty.
    EXPECT_GT(found, 10);
}

} // namespace
