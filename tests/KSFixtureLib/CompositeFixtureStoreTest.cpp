/*
 * Tests CompositeFixtureStore, which merges the child stores set in its local, cloud and
 * production slots into one index, and the change log that lets it keep a child's index between
 * calls. A composite fixture id puts the slot number from bit 48 up and the child's own id below
 * it, so a class can be found again by slot and child id. Where children share a class GUID, the
 * lowest slot's entries are listed and marked. Later suites check that a LocalFixtureDB cache's
 * kept index is brought up to date from the fixtures written since, equals a full read, and costs
 * what was written rather than the library's size. ChangeLogModel is a plain reference that
 * StoreChangeLog's answers are checked against.
 */
#include "KSFixtureLib/CompositeFixtureStore.h"

#include "FakeStore.h"
#include "KSFixtureLib/LocalDBBatch.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/MemBasedFixtureStore.h"
#include "KSFixtureLib/StoreChangeLog.h"
#include "LocalDBTestUtil.h"
#include "StoreTestUtil.h"
#include "Support/AllocationCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <tuple>

namespace {

using namespace store_test;
using lxe::CompositeFixtureStore;

// Slot 1 is the cloud slot and slot 2 the production slot, as the index entries below show. The
// local slot adds no bits, so its ids equal the child's own ids.
constexpr std::uint64_t kSlot1 = 1ull << 48, kSlot2 = 2ull << 48;

// A reduced index entry (name, composite id and flags), so whole index lists compare in one
// expectation and print readably on failure.
struct Seen {
    std::string mName;
    std::uint64_t mId;
    lxe::FixtureFlags mFlags;
    bool operator==(Seen const& other) const
    {
        return mName == other.mName && mId == other.mId && mFlags == other.mFlags;
    }
};

// Prints the id in hex so the slot bits stand apart from the child id, then std::dec restores
// decimal output for the rest of the stream.
std::ostream& operator<<(std::ostream& os, Seen const& seen)
{
    return os << seen.mName << " @" << std::hex << seen.mId << " flags " << seen.mFlags << std::dec;
}

std::vector<Seen> Seens(std::vector<lxe::FixtureIndexEntry> const& entries)
{
    std::vector<Seen> seen;
    for (lxe::FixtureIndexEntry const& entry : entries)
        seen.push_back({entry.GetRep()->GetName().toStdString(),
                        entry.GetFixtureId().GetIndex(),
                        entry.GetRep()->GetFlags()});
    return seen;
}

// Local G (2 modes); the selected cache G (2 modes) and H (1); the production cache G and K.
class CompositeFixtureStoreTest : public ::testing::Test {
protected:
    // Each store gets its classes here, but the composite has no child until a test sets one, so
    // tests can fill slots in different orders. Put's first argument is the child fixture id and
    // its last the child's manufacturer id.
    void SetUp() override
    {
        mLocal.Add(mLocalG.Get());
        mCloud.Put(10, mCloudG.Get(), 0);
        mCloud.Put(11, mH.Get(), 0);
        mProduction.Put(20, mProductionG.Get(), 0);
        mProduction.Put(21, mK.Get(), 0);
    }

    void FillAll()
    {
        mComposite.SetChildStore(lxe::kLocalStore, &mLocal);
        mComposite.SetChildStore(lxe::kCloudStore, &mCloud);
        mComposite.SetChildStore(lxe::kProductionStore, &mProduction);
    }

    // Shared by the local, cloud and production G classes, so the composite has to choose one copy
    // among three slots.
    sys::ClassId mG{sys::ClassId::Generate};
    COMPtr<lxe::FixtureClass> mLocalG = MakeClass("G", "Acme", {4, 8}, mG);
    COMPtr<lxe::FixtureClass> mCloudG = MakeClass("G", "Acme", {4, 8}, mG);
    COMPtr<lxe::FixtureClass> mProductionG = MakeClass("G", "Acme", {4, 8}, mG);
    COMPtr<lxe::FixtureClass> mH = MakeClass("H", "Acme", {3});
    // K carries kFixtureFlagLocked and lives only in production, so its listed flags show what the
    // composite adds to a production entry.
    COMPtr<lxe::FixtureClass> mK =
        MakeClass("K", "Acme", {5}, sys::ClassId(sys::ClassId::Generate), lxe::kFixtureFlagLocked);
    lxe::MemBasedFixtureStore mLocal;
    FakeStore mCloud;
    FakeStore mProduction;
    CompositeFixtureStore mComposite;
};

// Local G, with its two modes, hides the cloud copy; both modes list under id 0 with flags 0x08,
// while H keeps cloud id 11 in slot 1. Adding production brings in K with flags 0x05 but not
// production's G.
TEST_F(CompositeFixtureStoreTest, LowestSlotWinsAndEntriesAreMarked)
{
    mComposite.SetChildStore(lxe::kLocalStore, &mLocal);
    mComposite.SetChildStore(lxe::kCloudStore, &mCloud);
    EXPECT_EQ(Seens(mComposite.GetIndex()),
              (std::vector<Seen>{{"G (Mode 1) (Chn = 4)", 0, 0x08},
                                 {"G (Mode 2) (Chn = 8)", 0, 0x08},
                                 {"H (Chn = 3)", kSlot1 | 11, 0}}));

    mComposite.SetChildStore(lxe::kProductionStore, &mProduction);
    EXPECT_EQ(Seens(mComposite.GetIndex()),
              (std::vector<Seen>{{"G (Mode 1) (Chn = 4)", 0, 0x08},
                                 {"G (Mode 2) (Chn = 8)", 0, 0x08},
                                 {"H (Chn = 3)", kSlot1 | 11, 0},
                                 {"K (Chn = 5)", kSlot2 | 21, 0x05}}));
}

// The first GetIndex settles on local G. Emptying the local slot must bring the cloud G back under
// kSlot1 | 10 with no flags, so nothing of the earlier choice may survive a slot change.
TEST_F(CompositeFixtureStoreTest, SwitchingTheLocalSlotOffListsTheCacheCopy)
{
    FillAll();
    mComposite.GetIndex();
    mComposite.SetChildStore(lxe::kLocalStore, nullptr);
    EXPECT_EQ(Seens(mComposite.GetIndex()),
              (std::vector<Seen>{{"G (Mode 1) (Chn = 4)", kSlot1 | 10, 0},
                                 {"G (Mode 2) (Chn = 8)", kSlot1 | 10, 0},
                                 {"H (Chn = 3)", kSlot1 | 11, 0},
                                 {"K (Chn = 5)", kSlot2 | 21, 0x05}}));
}

// G2 shares mG with G inside the local child. Both stay, because only copies in different slots
// hide one another; G2 takes local id 1 and the same 0x08 flags.
TEST_F(CompositeFixtureStoreTest, TwoClassesOfOneGuidInOneChildBothStay)
{
    const auto again = MakeClass("G2", "Acme", {1}, mG);
    mLocal.Add(again.Get());
    FillAll();
    EXPECT_EQ(Seens(mComposite.GetIndex()),
              (std::vector<Seen>{{"G (Mode 1) (Chn = 4)", 0, 0x08},
                                 {"G (Mode 2) (Chn = 8)", 0, 0x08},
                                 {"G2 (Chn = 1)", 1, 0x08},
                                 {"H (Chn = 3)", kSlot1 | 11, 0},
                                 {"K (Chn = 5)", kSlot2 | 21, 0x05}}));
    EXPECT_EQ(mComposite.GetFixturesClassIds().size(), 6u);
}

// With no child in any slot, every query gives an empty list or an invalid class rather than
// failing.
TEST_F(CompositeFixtureStoreTest, EmptySlotsGiveEmptyResults)
{
    EXPECT_TRUE(mComposite.GetIndex().empty());
    EXPECT_TRUE(mComposite.GetManufacturerIndex().empty());
    EXPECT_TRUE(mComposite.GetIndex(lxe::ManufacturerId(0)).empty());
    EXPECT_TRUE(mComposite.GetFixturesClassIds().empty());
    EXPECT_TRUE(mComposite.GetMatchingModeIndex(lxe::FixtureDefn()).empty());
    EXPECT_FALSE(mComposite.GetClass(lxe::FixtureId(0)).IsValid());
    EXPECT_FALSE(mComposite.GetClass(mG).IsValid());
}

// The static helpers split a composite id both ways: slot 2 with child id 5 gives kSlot2 | 5, and
// back. GetClass by id asks only the child in the id's slot (mAskedIds shows production got just
// 21), and slot 3 has no store. By GUID, the lowest filled slot answers: cloud until local is set.
TEST_F(CompositeFixtureStoreTest, ClassesBySlotAndChildId)
{
    EXPECT_EQ(CompositeFixtureStore::GetCompositeFixtureId(2, lxe::FixtureId(5)), lxe::FixtureId(kSlot2 | 5));
    EXPECT_EQ(CompositeFixtureStore::GetChildIndex(lxe::FixtureId(kSlot2 | 5)), 2u);
    EXPECT_EQ(CompositeFixtureStore::GetStoreFixtureId(lxe::FixtureId(kSlot2 | 5)), lxe::FixtureId(5));

    mComposite.SetChildStore(lxe::kCloudStore, &mCloud);
    EXPECT_FALSE(mComposite.GetClass(lxe::FixtureId(kSlot2 | 21)).IsValid());
    mComposite.SetChildStore(lxe::kProductionStore, &mProduction);
    EXPECT_EQ(mComposite.GetClass(lxe::FixtureId(kSlot2 | 21)).Get(), mK.Get());
    EXPECT_EQ(mProduction.mAskedIds, std::vector<std::uint64_t>{21});
    EXPECT_FALSE(mComposite.GetClass(lxe::FixtureId(3ull << 48 | 21)).IsValid());
    EXPECT_EQ(mComposite.GetClass(mG).Get(), mCloudG.Get());
    mComposite.SetChildStore(lxe::kLocalStore, &mLocal);
    EXPECT_EQ(mComposite.GetClass(mG).Get(), mLocalG.Get());
    EXPECT_EQ(mComposite.GetClass(lxe::FixtureId(0)).Get(), mLocalG.Get());
}

// Beta (local, id 0), Alpha (cache, id 7) and Beta (cache, id 3).
TEST_F(CompositeFixtureStoreTest, ManufacturersMergedByName)
{
    // Manufacturers from all children merge by exact name and are listed as Alpha, Beta, alpha
    // with ids 0, 1, 2, so names differing only in case stay apart. Beta's list holds the local
    // Beta and the cloud's other Beta; the cloud Beta sharing the GUID is hidden by the local
    // copy.
    lxe::MemBasedFixtureStore local;
    FakeStore cloud;
    const sys::ClassId shared(sys::ClassId::Generate);
    const auto localBeta = MakeClass("Local Beta", "Beta", {1}, shared);
    const auto cloudBeta = MakeClass("Cloud Beta", "Beta", {1}, shared);
    const auto cloudBeta2 = MakeClass("Other Beta", "Beta", {1});
    const auto alpha = MakeClass("Alpha One", "Alpha", {1});
    const auto lowerAlpha = MakeClass("alpha one", "alpha", {1});
    local.Add(localBeta.Get());
    cloud.Put(1, cloudBeta.Get(), 3);
    cloud.Put(2, cloudBeta2.Get(), 3);
    cloud.Put(3, alpha.Get(), 7);
    cloud.Put(4, lowerAlpha.Get(), 9);
    mComposite.SetChildStore(lxe::kLocalStore, &local);
    mComposite.SetChildStore(lxe::kCloudStore, &cloud);

    const auto manufacturers = mComposite.GetManufacturerIndex();
    ASSERT_EQ(manufacturers.size(), 3u);
    EXPECT_EQ(manufacturers[0].mName, CAF::String("Alpha"));
    EXPECT_EQ(manufacturers[1].mName, CAF::String("Beta"));
    EXPECT_EQ(manufacturers[2].mName, CAF::String("alpha"));
    EXPECT_EQ(manufacturers[2].mId, lxe::ManufacturerId(2));

    EXPECT_EQ(
        Seens(mComposite.GetIndex(lxe::ManufacturerId(1))),
        (std::vector<Seen>{{"Local Beta (Chn = 1)", 0, 0x08}, {"Other Beta (Chn = 1)", kSlot1 | 2, 0}}));
    EXPECT_TRUE(mComposite.GetIndex(lxe::ManufacturerId(3)).empty());

    // Child manufacturer ids are mapped to merged ones: cloud 7 (Alpha) becomes 0 and cloud 3
    // (Beta) becomes 1. Cloud 5, which no class of the child names, goes under None. Each mode's
    // fixture id gains slot 1's bits.
    cloud.mMatching = {{lxe::ManufacturerId(7), {lxe::ModeId(lxe::FixtureId(3), 0)}},
                       {lxe::ManufacturerId(3), {lxe::ModeId(lxe::FixtureId(2), 0)}},
                       {lxe::ManufacturerId(5), {lxe::ModeId(lxe::FixtureId(9), 1)}}};
    const lxe::MatchingModeIndex matching = mComposite.GetMatchingModeIndex(lxe::FixtureDefn());
    const lxe::MatchingModeIndex want = {
        {lxe::ManufacturerId(0), {lxe::ModeId(lxe::FixtureId(kSlot1 | 3), 0)}},
        {lxe::ManufacturerId(1), {lxe::ModeId(lxe::FixtureId(kSlot1 | 2), 0)}},
        {lxe::ManufacturerId::None(), {lxe::ModeId(lxe::FixtureId(kSlot1 | 9), 1)}}};
    EXPECT_EQ(matching, want);
}

// A child's ids come from a server: sparse, huge or negative (widened) ids
// cost nothing and map as any other; an id that is not listed maps to none.
TEST_F(CompositeFixtureStoreTest, SparseAndNegativeChildManufacturerIds)
{
    FakeStore cloud;
    const auto far = MakeClass("Far", "Far", {1});
    const auto negative = MakeClass("Negative", "Negative", {1});
    // Child ids 2000000000 and -1 widened to 64 bits become merged ids 0 and 1 (Far before
    // Negative), and the unlisted 1999999999 maps to None.
    cloud.Put(1, far.Get(), 2000000000);
    cloud.Put(2, negative.Get(), std::uint64_t(std::int64_t(-1)));
    mComposite.SetChildStore(lxe::kCloudStore, &cloud);

    const auto manufacturers = mComposite.GetManufacturerIndex();
    ASSERT_EQ(manufacturers.size(), 2u);
    EXPECT_EQ(Seens(mComposite.GetIndex(lxe::ManufacturerId(1))),
              (std::vector<Seen>{{"Negative (Chn = 1)", kSlot1 | 2, 0}}));

    cloud.mMatching = {
        {lxe::ManufacturerId(2000000000), {lxe::ModeId(lxe::FixtureId(1), 0)}},
        {lxe::ManufacturerId(std::uint64_t(std::int64_t(-1))), {lxe::ModeId(lxe::FixtureId(2), 0)}},
        {lxe::ManufacturerId(1999999999), {lxe::ModeId(lxe::FixtureId(3), 0)}}};
    const lxe::MatchingModeIndex want = {
        {lxe::ManufacturerId(0), {lxe::ModeId(lxe::FixtureId(kSlot1 | 1), 0)}},
        {lxe::ManufacturerId(1), {lxe::ModeId(lxe::FixtureId(kSlot1 | 2), 0)}},
        {lxe::ManufacturerId::None(), {lxe::ModeId(lxe::FixtureId(kSlot1 | 3), 0)}}};
    EXPECT_EQ(mComposite.GetMatchingModeIndex(lxe::FixtureDefn()), want);
}

// A child id that would run into the slot bits cannot be told apart from
// another slot's fixture: it is left out rather than listed under a wrong id.
TEST_F(CompositeFixtureStoreTest, ChildFixtureIdsBeyondTheSlotBitsAreLeftOut)
{
    FakeStore cloud;
    const auto fits = MakeClass("Fits", "Acme", {1});
    const auto huge = MakeClass("Huge", "Acme", {1});
    const auto negative = MakeClass("Negative", "Acme", {1});
    // Only (1 << 48) - 1 fits below slot 1's bits. The fixtures at 1 << 48 and at -1 as a 64-bit
    // value are dropped from the index.
    cloud.Put((1ull << 48) - 1, fits.Get(), 0);
    cloud.Put(1ull << 48, huge.Get(), 0);
    cloud.Put(std::uint64_t(std::int64_t(-1)), negative.Get(), 0);
    mComposite.SetChildStore(lxe::kCloudStore, &cloud);
    EXPECT_EQ(Seens(mComposite.GetIndex()),
              (std::vector<Seen>{{"Fits (Chn = 1)", kSlot1 | ((1ull << 48) - 1), 0}}));

    mComposite.GetManufacturerIndex();
    // A mode whose fixture id overflows the slot bits is dropped, while the manufacturer key
    // stays, now with an empty list.
    cloud.mMatching = {{lxe::ManufacturerId(0), {lxe::ModeId(lxe::FixtureId(1ull << 48), 0)}}};
    const lxe::MatchingModeIndex matching = mComposite.GetMatchingModeIndex(lxe::FixtureDefn());
    ASSERT_EQ(matching.size(), 1u);
    EXPECT_TRUE(matching.begin()->second.empty());
}

// A child that keeps its index, as the cache database does, sees the marks
// the composite sets on its records, and keeps them.
TEST_F(CompositeFixtureStoreTest, MarksReachAChildThatKeepsItsRecords)
{
    // KeepingStore hands back the same entries on every call after the first, so marks the
    // composite sets on them stay visible. K's Locked flag stays and Production is added, and both
    // remain after the slot is emptied.
    struct KeepingStore : FakeStore {
        std::vector<lxe::FixtureIndexEntry> GetIndex() override
        {
            if (mKept.empty())
                mKept = FakeStore::GetIndex();
            return mKept;
        }
        std::vector<lxe::FixtureIndexEntry> mKept;
    } production;
    production.Put(21, mK.Get(), 0);
    mComposite.SetChildStore(lxe::kProductionStore, &production);
    mComposite.GetIndex();
    ASSERT_EQ(production.mKept.size(), 1u);
    EXPECT_EQ(production.mKept[0].GetRep()->GetFlags(),
              lxe::kFixtureFlagLocked | lxe::kFixtureFlagProduction);
    mComposite.SetChildStore(lxe::kProductionStore, nullptr);
    EXPECT_EQ(production.GetIndex()[0].GetRep()->GetFlags(),
              lxe::kFixtureFlagLocked | lxe::kFixtureFlagProduction);
}

// A child that tells its revision is read again only once that changes or
// the slot is set anew; one that cannot tell is read every time.
TEST_F(CompositeFixtureStoreTest, ACacheIndexIsKeptUntilItsStoreChanges)
{
    // With mCountsRevisions set, the fake reports mRevision, so the second GetIndex reuses the
    // cloud index after one read, while production, which reports none, is read both times.
    FillAll();
    mCloud.mCountsRevisions = true;
    const std::vector<Seen> all = Seens(mComposite.GetIndex());
    EXPECT_EQ(Seens(mComposite.GetIndex()), all);
    EXPECT_EQ(mCloud.mIndexReads, 1);
    EXPECT_EQ(mProduction.mIndexReads, 2);

    const auto added = MakeClass("New", "Acme", {2});
    mCloud.Put(12, added.Get(), 0);
    // Raising the revision forces a new read. New sorts in at position 3, after H and before K.
    // Setting the same store in its slot again also forces a read.
    ++mCloud.mRevision;
    std::vector<Seen> withNew = all;
    withNew.insert(withNew.begin() + 3, Seen{"New (Chn = 2)", kSlot1 | 12, 0});
    EXPECT_EQ(Seens(mComposite.GetIndex()), withNew);
    EXPECT_EQ(mCloud.mIndexReads, 2);

    mComposite.SetChildStore(lxe::kCloudStore, &mCloud);
    mComposite.GetIndex();
    EXPECT_EQ(mCloud.mIndexReads, 3);
}

// ---- the kept index of a cache, brought up to date after each write

// Everything an index entry shows, so two reads compare whatever their order.
using Listed = std::tuple<std::uint64_t, int, std::string, std::string, std::string, int, int, unsigned int>;

// Fields in order: composite id, mode, name, manufacturer, class GUID, mode count, channels and
// flags. Sorting lets a kept index and a fresh read compare whatever order each lists in.
std::vector<Listed> Listing(std::vector<lxe::FixtureIndexEntry> const& entries)
{
    std::vector<Listed> listed;
    for (lxe::FixtureIndexEntry const& entry : entries) {
        lxe::FixtureIndexEntryRep const& rep = *entry.GetRep();
        listed.emplace_back(entry.GetFixtureId().GetIndex(),
                            rep.GetMode(),
                            rep.GetName().toStdString(),
                            rep.GetManufacturer().utf8StdString(),
                            rep.GetClassId().c_str(),
                            rep.GetModeCount(),
                            rep.GetChannels(),
                            rep.GetFlags());
    }
    std::sort(listed.begin(), listed.end());
    return listed;
}

// The steps of the test's table reach its members.
class KeptCacheIndexTest : public ::testing::Test {
public:
    // Emptying the cloud slot before the cache is destroyed means the composite is never left
    // holding a store that Reset or the fixture's end destroys.
    void TearDown() override { mComposite.SetChildStore(lxe::kCloudStore, nullptr); }

    // A new file of fixtures 1 to 4, its index kept by the composite.
    void Reset()
    {
        // Detaches the old cache before mCache.reset destroys it. A new folder gives each sequence
        // a new file: odd ids under Acme and even ids under Beta, each with modes of 4 and 8
        // channels.
        TearDown();
        mCache.reset();
        mFolder = std::make_unique<localdb_test::CacheFolder>();
        mGuids.clear();
        mCache = std::make_unique<lxe::LocalFixtureDB>(mFolder->Path());
        ASSERT_TRUE(mCache->AppendManufacturer(1, "Acme"));
        ASSERT_TRUE(mCache->AppendManufacturer(2, "Beta"));
        for (int id = 1; id <= 4; ++id)
            ASSERT_TRUE(Add(id, id % 2 ? 1 : 2, {4, 8}));
        mComposite.SetChildStore(lxe::kCloudStore, mCache.get());
    }

    bool Add(int id, int manufacturer, std::initializer_list<unsigned int> modes, char const* name = "Wash")
    {
        return mCache->AddFixture(localdb_test::RowOf(*Class(id, name, modes), id, manufacturer));
    }

    bool Update(int id, std::initializer_list<unsigned int> modes, char const* name)
    {
        return mCache->UpdateFixture(localdb_test::RowOf(*Class(id, name, modes), id, 1, 2));
    }

    COMPtr<lxe::FixtureClass> Class(int id, char const* name, std::initializer_list<unsigned int> modes)
    {
        // try_emplace generates a GUID only on an id's first use, so later Add or Update calls for
        // that id reuse it and replace the same class instead of adding another.
        const sys::ClassId guid = mGuids.try_emplace(id, sys::ClassId::Generate).first->second;
        return store_test::MakeClass(name, "", modes, guid);
    }

    // The index a composite reads afresh from the same file.
    std::vector<Listed> FullRead()
    {
        // A new composite has no kept index, so its GetIndex reads the whole file; that read is
        // the reference each kept index is compared with.
        lxe::CompositeFixtureStore fresh;
        fresh.SetChildStore(lxe::kCloudStore, mCache.get());
        return Listing(fresh.GetIndex());
    }

    std::unique_ptr<localdb_test::CacheFolder> mFolder;
    std::unique_ptr<lxe::LocalFixtureDB> mCache;
    std::map<int, sys::ClassId> mGuids;
    lxe::CompositeFixtureStore mComposite;
};

// After every step of each sequence the kept index equals a full read of the
// file, and the records of fixtures no step touched are the ones read first
// (kept, not read again).
TEST_F(KeptCacheIndexTest, EqualsAFullReadAfterEveryWrite)
{
    using Step = std::function<void(KeptCacheIndexTest&)>;
    struct Sequence {
        char const* name;
        std::vector<Step> steps;
        std::vector<int> untouched;
    };
    // untouched leaves out every id any step wrote, even one a rollback restores. In both batch
    // sequences the kept index is also compared while the batch is still open. The second batch
    // ends without Commit, when the batch object goes out of scope, and is rolled back.
    const std::vector<Sequence> sequences = {
        {"add",
         {[](auto& t) {
             EXPECT_TRUE(t.Add(5, 2, {1, 2, 3}));
         }},
         {1, 2, 3, 4}},
        {"replace with more, fewer and renamed modes",
         {[](auto& t) {
              EXPECT_TRUE(t.Update(2, {1, 2, 3}, "Spot"));
          },
          [](auto& t) { EXPECT_TRUE(t.Update(3, {16}, "Beam")); }},
         {1, 4}},
        {"remove",
         {[](auto& t) { EXPECT_TRUE(t.mCache->RemoveFixture(1)); },
          [](auto& t) { EXPECT_TRUE(t.mCache->RemoveFixture(4)); }},
         {2, 3}},
        {"remove and add the id again",
         {[](auto& t) { EXPECT_TRUE(t.mCache->RemoveFixture(2)); },
          [](auto& t) { EXPECT_TRUE(t.Add(2, 1, {6})); }},
         {1, 3, 4}},
        {"a failed write", {[](auto& t) { EXPECT_FALSE(t.Update(9, {4}, "None")); }}, {1, 2, 3, 4}},
        {"a new manufacturer and its fixture",
         {[](auto& t) { EXPECT_TRUE(t.mCache->AppendManufacturer(3, "Gamma")); },
          [](auto& t) { EXPECT_TRUE(t.Add(7, 3, {2})); }},
         {1, 2, 3, 4}},
        {"a batch committed, read in the middle",
         {[](auto& t) {
             lxe::LocalDBBatch batch(*t.mCache);
             EXPECT_TRUE(t.Add(6, 1, {3}));
             EXPECT_TRUE(t.mCache->RemoveFixture(1));
             EXPECT_EQ(Listing(t.mComposite.GetIndex()), t.FullRead());
             EXPECT_TRUE(t.Update(3, {5, 6}, "Profile"));
             EXPECT_TRUE(batch.Commit());
         }},
         {2, 4}},
        {"a batch rolled back, read in the middle",
         {[](auto& t) {
             lxe::LocalDBBatch batch(*t.mCache);
             EXPECT_TRUE(t.Add(6, 1, {3}));
             EXPECT_TRUE(t.mCache->RemoveFixture(2));
             EXPECT_EQ(Listing(t.mComposite.GetIndex()), t.FullRead());
         }},
         {1, 3, 4}},
    };
    for (Sequence const& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        Reset();
        // Records are keyed by mode index because each fixture has one entry per mode. Comparing
        // pointers later shows whether an entry was reused or read again.
        std::map<std::uint64_t, lxe::FixtureIndexEntryRep*> firstRecords;
        for (lxe::FixtureIndexEntry const& entry : mComposite.GetIndex())
            firstRecords[entry.GetModeId().GetIndex()] = entry.GetRep();
        for (Step const& step : sequence.steps) {
            step(*this);
            EXPECT_EQ(Listing(mComposite.GetIndex()), FullRead());
        }
        for (lxe::FixtureIndexEntry const& entry : mComposite.GetIndex()) {
            // GetStoreFixtureId strips the slot bits, giving the cache's own id to match against
            // untouched.
            const auto id =
                static_cast<int>(CompositeFixtureStore::GetStoreFixtureId(entry.GetFixtureId()).GetIndex());
            if (std::count(sequence.untouched.begin(), sequence.untouched.end(), id))
                EXPECT_EQ(entry.GetRep(), firstRecords[entry.GetModeId().GetIndex()]) << "fixture " << id;
        }
    }
}

// Counts the reads of its whole index, and the fixtures read as changed.
class CountingCache : public lxe::LocalFixtureDB {
public:
    using LocalFixtureDB::GetIndex;
    using LocalFixtureDB::LocalFixtureDB;
    // Counting whole-index reads shows whether the composite fell back to a full read instead of
    // applying changes.
    std::vector<lxe::FixtureIndexEntry> GetIndex() override
    {
        ++mFullReads;
        return LocalFixtureDB::GetIndex();
    }
    // changed holds the ids written since revision. Its size is added whatever the call returns,
    // so mChangedRead measures how many fixtures were read as changed.
    bool GetIndexChanges(std::uint64_t revision, std::vector<lxe::FixtureId>& changed,
                         std::vector<lxe::FixtureIndexEntry>& entries) override
    {
        const bool told = LocalFixtureDB::GetIndexChanges(revision, changed, entries);
        mChangedRead += changed.size();
        return told;
    }
    int mFullReads = 0;
    std::size_t mChangedRead = 0;
};

// A cache with one manufacturer, shown in a composite store, whose rows a
// sync writes by id.
class KeptCacheIndexWorkTest : public ::testing::Test {
protected:
    // Every row written later names manufacturer 1, which must already exist.
    void SetUp() override { ASSERT_TRUE(mCache.AppendManufacturer(1, "Acme")); }
    void TearDown() override { mComposite.SetChildStore(lxe::kCloudStore, nullptr); }

    lxe::FixtureRecParams Row(int id, char const* name, std::initializer_list<unsigned int> modes)
    {
        const sys::ClassId guid = mGuids.try_emplace(id, sys::ClassId::Generate).first->second;
        return localdb_test::RowOf(*store_test::MakeClass(name, "", modes, guid), id, 1);
    }
    // The composite's index equals a full read of the cache by a store of its own.
    void ExpectAFullReadGives(std::vector<Listed> const& kept)
    {
        lxe::CompositeFixtureStore fresh;
        fresh.SetChildStore(lxe::kCloudStore, &mCache);
        EXPECT_EQ(kept, Listing(fresh.GetIndex()));
        fresh.SetChildStore(lxe::kCloudStore, nullptr);
    }

    localdb_test::CacheFolder mFolder;
    // Declared after mFolder, the cache is built from the folder's path once the folder exists,
    // and is destroyed before it.
    CountingCache mCache{mFolder.Path()};
    std::map<int, sys::ClassId> mGuids;
    lxe::CompositeFixtureStore mComposite;
};

// However many fixtures a sync wrote since the last choice of "All
// Manufacturers" (here what a large sync stores in more than 20 s), the kept
// index is brought up to date from those alone, not read whole.
TEST_F(KeptCacheIndexWorkTest, ManyChangesAreReadWithoutReadingTheWholeIndex)
{
    // 100 fixtures are kept, then ids 1 to 2500 are written in 125 batches of 20: ids up to 100
    // are updated and the rest added. The next GetIndex, now 2500 entries, must still leave the
    // whole-index count at 1.
    constexpr int kKept = 100;
    constexpr int kWritten = 2500;
    for (int id = 1; id <= kKept; ++id)
        ASSERT_TRUE(mCache.AddFixture(Row(id, "Wash", {4})));
    mComposite.SetChildStore(lxe::kCloudStore, &mCache);
    ASSERT_EQ(mComposite.GetIndex().size(), std::size_t(kKept));
    ASSERT_EQ(mCache.mFullReads, 1);

    for (int first = 1; first <= kWritten; first += 20) {
        lxe::LocalDBBatch batch(mCache);
        for (int id = first; id < first + 20; ++id)
            ASSERT_TRUE(id <= kKept ? mCache.UpdateFixture(Row(id, "Spot", {4}))
                                    : mCache.AddFixture(Row(id, "Beam", {4})));
        ASSERT_TRUE(batch.Commit());
    }
    const std::vector<Listed> kept = Listing(mComposite.GetIndex());
    EXPECT_EQ(mCache.mFullReads, 1);
    EXPECT_EQ(kept.size(), std::size_t(kWritten));
    ExpectAFullReadGives(kept);
}

// A kept index followed after each batch a sync stores leaves the next
// index call (the choice of "All Manufacturers" after a long sync) only the
// batch stored since to read, and equals a full read.
TEST_F(KeptCacheIndexWorkTest, AnIndexFollowedDuringASyncLeavesTheLastBatchToRead)
{
    // 400 two-mode fixtures give 800 entries. FollowChildren runs after each of the 20 batches, so
    // the last storeBatch(1), written after the final follow-up, leaves exactly 20 changed ids for
    // GetIndex to read.
    constexpr int kFixtures = 400;
    constexpr int kBatch = 20;
    for (int id = 1; id <= kFixtures; ++id)
        ASSERT_TRUE(mCache.AddFixture(Row(id, "Wash", {4, 8})));
    mComposite.SetChildStore(lxe::kCloudStore, &mCache);
    ASSERT_EQ(mComposite.GetIndex().size(), std::size_t(2 * kFixtures));
    const auto storeBatch = [&](int first) {
        lxe::LocalDBBatch batch(mCache);
        for (int id = first; id < first + kBatch; ++id)
            ASSERT_TRUE(mCache.UpdateFixture(Row(id, "Spot", {4, 8})));
        ASSERT_TRUE(batch.Commit());
    };
    for (int first = 1; first < kFixtures; first += kBatch) {
        storeBatch(first);
        mComposite.FollowChildren();
    }
    storeBatch(1);
    mCache.mChangedRead = 0;
    const std::vector<Listed> kept = Listing(mComposite.GetIndex());
    EXPECT_EQ(mCache.mChangedRead, std::size_t(kBatch));
    EXPECT_EQ(mCache.mFullReads, 1);
    ExpectAFullReadGives(kept);
}

// A sync of a few thousand updated fixtures, followed batch by batch as the
// panel's upkeep follows it on the window's thread, costs that thread what
// the sync wrote: the bytes the follow-ups allocate (the entries they take
// in) are the same over a library of 500 fixtures and of 5,000. A rebuild
// of the kept index at every follow-up takes in the whole library each time:
// 1.8 times as much over the larger one.
TEST(KeptCacheIndexSyncTest, FollowingASyncCostsWhatItWroteNotTheLibrary)
{
    if (!ks::test::AllocationCount::Available())
        GTEST_SKIP() << "allocations are counted through a sanitizer runtime";
    constexpr int kSynced = 2000;
    constexpr int kBatch = 20;
    // Builds a library of the given size in one batch, then updates 2000 fixtures in batches of
    // 20. The ids wrap round the library as k % library + 1, so k 600 over 500 fixtures writes id
    // 101. Only bytes allocated during each FollowChildren are summed.
    const auto followedSync = [](int library) {
        localdb_test::CacheFolder folder(localdb_test::CacheFolder::kMemory);
        CountingCache cache(folder.Path());
        EXPECT_TRUE(cache.AppendManufacturer(1, "Acme"));
        // One slot more than the library, so ids index it from 1 and slot 0 stays unused.
        std::vector<sys::ClassId> guids(std::size_t(library) + 1);
        const auto row = [&guids](int id, char const* name) {
            return localdb_test::RowOf(*store_test::MakeClass(name, "Acme", {4, 8}, guids[std::size_t(id)]), id, 1);
        };
        {
            lxe::LocalDBBatch batch(cache);
            for (int id = 1; id <= library; ++id) {
                guids[std::size_t(id)] = sys::ClassId(sys::ClassId::Generate);
                EXPECT_TRUE(cache.AddFixture(row(id, "Wash")));
            }
            EXPECT_TRUE(batch.Commit());
        }
        lxe::CompositeFixtureStore composite;
        composite.SetChildStore(lxe::kCloudStore, &cache);
        EXPECT_EQ(composite.GetIndex().size(), std::size_t(2 * library));
        long long bytes = 0;
        for (int first = 0; first < kSynced; first += kBatch) {
            {
                lxe::LocalDBBatch batch(cache);
                for (int k = first; k < first + kBatch; ++k)
                    EXPECT_TRUE(cache.UpdateFixture(row(k % library + 1, "Spot")));
                EXPECT_TRUE(batch.Commit());
            }
            // Counting starts just before FollowChildren and is read right after it, so the writes
            // of the sync itself are never charged.
            const ks::test::AllocationCount count;
            composite.FollowChildren();
            bytes += count.Bytes();
        }
        EXPECT_EQ(cache.mFullReads, 1);
        // Each of the 2000 writes comes back as one changed id, and the whole index is read only
        // once, at the first GetIndex.
        EXPECT_EQ(cache.mChangedRead, std::size_t(kSynced));
        lxe::CompositeFixtureStore fresh;
        fresh.SetChildStore(lxe::kCloudStore, &cache);
        EXPECT_EQ(Listing(composite.GetIndex()), Listing(fresh.GetIndex()));
        fresh.SetChildStore(lxe::kCloudStore, nullptr);
        composite.SetChildStore(lxe::kCloudStore, nullptr);
        return bytes;
    };
    const long long small = followedSync(500);
    const long long large = followedSync(5000);
    // The larger library may cost less than a quarter more bytes than the smaller one.
    EXPECT_LT(large, small * 5 / 4) << "over 500 fixtures " << small << " bytes, over 5,000 " << large;
}

// The workspace store's index is kept until its classes change, or are
// handed out to be changed.
TEST(KeptWorkspaceIndexTest, TheWorkspaceIndexIsKeptUntilItsClassesChange)
{
    lxe::MemBasedFixtureStore workspace;
    const auto first = store_test::MakeClass("Spot", "Acme", {4});
    const auto second = store_test::MakeClass("Wash", "Acme", {8, 16});
    workspace.Add(first.Get());
    lxe::CompositeFixtureStore composite;
    composite.SetChildStore(lxe::kLocalStore, &workspace);
    // The second GetIndex hands back the same record, so the index is kept. Adding Wash's two
    // modes makes 3 entries, and emptying the array GetClasses hands out empties the index too.
    const lxe::FixtureIndexEntryRep* read = composite.GetIndex().front().GetRep();
    EXPECT_EQ(composite.GetIndex().front().GetRep(), read);
    workspace.Add(second.Get());
    EXPECT_EQ(composite.GetIndex().size(), 3u);
    utl::InterfaceArray<IFixtureClass>& classes = workspace.GetClasses();
    classes.DeleteRange(0, classes.Count());
    classes.SetCount(0);
    EXPECT_TRUE(composite.GetIndex().empty());
    composite.SetChildStore(lxe::kLocalStore, nullptr);
}

// The log tells each fixture's latest write however many writes came
// between; only a replaced store makes a reader read all.
TEST(StoreChangeLogTest, ChangesSinceARevision)
{
    lxe::StoreChangeLog log;
    std::vector<lxe::FixtureId> changed;
    // Each Written call, even an empty one, takes the next revision, so three calls give revision
    // 3. Since 0, fixtures 1 and 2 are each named once, though 1 was written twice. Since 1, both
    // were rewritten at 3. Since 3, nothing has changed.
    log.Written({lxe::FixtureId(1)});
    log.Written({});
    log.Written({lxe::FixtureId(2), lxe::FixtureId(1)});
    EXPECT_EQ(log.Revision(), 3u);
    ASSERT_TRUE(log.ChangedSince(0, changed));
    EXPECT_EQ(changed, (std::vector<lxe::FixtureId>{lxe::FixtureId(1), lxe::FixtureId(2)}));
    ASSERT_TRUE(log.ChangedSince(1, changed));
    EXPECT_EQ(changed.size(), 2u);
    ASSERT_TRUE(log.ChangedSince(3, changed));
    EXPECT_TRUE(changed.empty());

    // 30000 more single-id writes: all are still reported since revision 3, and only the last one
    // since the revision before it.
    for (std::uint64_t id = 10; id < 30010; ++id)
        log.Written({lxe::FixtureId(id)});
    ASSERT_TRUE(log.ChangedSince(3, changed));
    EXPECT_EQ(changed.size(), 30000u);
    ASSERT_TRUE(log.ChangedSince(log.Revision() - 1, changed));
    EXPECT_EQ(changed, std::vector<lxe::FixtureId>{lxe::FixtureId(30009)});

    // A batch's end makes its fixtures new again, not older ones.
    const std::uint64_t batch = log.Revision();
    log.Written({lxe::FixtureId(5)});
    const std::uint64_t read = log.Revision();
    // Only fixture 5 was written after batch, so it alone moves to a new revision, and a reader at
    // read sees it again while older fixtures stay quiet.
    log.WrittenAgainSince(batch);
    ASSERT_TRUE(log.ChangedSince(read, changed));
    EXPECT_EQ(changed, std::vector<lxe::FixtureId>{lxe::FixtureId(5)});

    // After WrittenAll, a reader from an earlier revision gets false and must read everything. A
    // reader at the new revision gets an empty list, and later writes are reported as usual.
    log.WrittenAll();
    EXPECT_FALSE(log.ChangedSince(read, changed));
    ASSERT_TRUE(log.ChangedSince(log.Revision(), changed));
    EXPECT_TRUE(changed.empty());
    log.Written({lxe::FixtureId(7)});
    ASSERT_TRUE(log.ChangedSince(log.Revision() - 1, changed));
    EXPECT_EQ(changed, std::vector<lxe::FixtureId>{lxe::FixtureId(7)});
}

// The log as it was first written, walking every fixture ever written at a
// batch's end and at every read: what the log must still answer.
class ChangeLogModel {
public:
    // mLatest keeps only each fixture's latest revision, so a fixture written many times is named
    // once.
    void Written(std::vector<std::uint64_t> const& fixtures)
    {
        for (std::uint64_t fixture : fixtures)
            mLatest[fixture] = mRevision + 1;
        ++mRevision;
    }
    void WrittenAgainSince(std::uint64_t revision)
    {
        // Every fixture written after revision moves up to the new revision, which is how the end
        // of a batch makes its fixtures new again.
        for (auto& [fixture, written] : mLatest)
            if (written > revision)
                written = mRevision + 1;
        ++mRevision;
    }
    void WrittenAll()
    {
        mLatest.clear();
        // Forgetting every fixture is enough, because a reader from before mAllWrittenAt is told
        // to read everything.
        mAllWrittenAt = ++mRevision;
    }
    bool ChangedSince(std::uint64_t revision, std::vector<lxe::FixtureId>& changed) const
    {
        changed.clear();
        if (revision < mAllWrittenAt)
            return false;
        for (auto const& [fixture, written] : mLatest)
            if (written > revision)
                changed.emplace_back(fixture);
        return true;
    }

private:
    std::map<std::uint64_t, std::uint64_t> mLatest;
    std::uint64_t mAllWrittenAt = 0;
    std::uint64_t mRevision = 0;
};

// Random writes, batches, replacements and reads at random revisions, long
// enough for the log to drop earlier entries many times over: the answers
// are the first log's.
TEST(StoreChangeLogTest, AnswersAsTheLogThatWalkedEveryFixture)
{
    // A fixed seed makes the 60000 steps the same on every run. 70 percent of steps write up to
    // two ids, from 3000 ids in the first half and 300 later, so writes repeat more. 10 percent
    // end a batch, about 1 in 2000 replaces the store, and the rest read from up to 199 revisions
    // back.
    std::mt19937 random(20);
    const auto pick = [&random](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    lxe::StoreChangeLog log;
    ChangeLogModel model;
    std::uint64_t batch = 0;
    for (int step = 0; step < 60000; ++step) {
        const int what = pick(100);
        if (what < 70) {
            std::vector<lxe::FixtureId> named;
            std::vector<std::uint64_t> ids;
            for (int n = pick(3); n > 0; --n) {
                ids.push_back(static_cast<std::uint64_t>(pick(step < 30000 ? 3000 : 300)));
                named.emplace_back(ids.back());
            }
            log.Written(named);
            model.Written(ids);
        } else if (what < 80) {
            log.WrittenAgainSince(batch);
            model.WrittenAgainSince(batch);
            // The batch start moves to the current revision, so the next batch end rewrites only
            // what was written after this one.
            batch = log.Revision();
        } else if (what == 80 && pick(20) == 0) {
            log.WrittenAll();
            model.WrittenAll();
        } else {
            // The amount taken off is capped at the revision itself, so since never wraps below
            // zero.
            const std::uint64_t since = log.Revision() - std::min<std::uint64_t>(log.Revision(), pick(200));
            std::vector<lxe::FixtureId> changed;
            std::vector<lxe::FixtureId> expected;
            ASSERT_EQ(log.ChangedSince(since, changed), model.ChangedSince(since, expected)) << step;
            ASSERT_EQ(changed, expected) << step;
        }
    }
}

// Add on the composite must end the process with this message, which EXPECT_DEATH checks in a
// separate process.
TEST(CompositeFixtureStoreDeathTest, AddIsNotSupported)
{
    CompositeFixtureStore composite;
    EXPECT_DEATH(composite.Add(nullptr), "CompositeFixtureStore::Add is not supported");
}

} // namespace
