// A save of the workspace reaches the composite store's kept index fixture by
// fixture: each class keeps its id, only the fixtures the save changed (and
// the cached ones whose GUID they hide or show again) are told, and the kept
// index lists what a fresh read lists.

#include "KSFixtureLib/CompositeFixtureStore.h"

#include "FakeStore.h"
#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/MemBasedFixtureStore.h"
#include "StoreTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using store_test::MakeClass;

constexpr std::uint64_t kCacheSlot = 1ull << 48;

// What a list shows of each entry, in order.
std::vector<std::string> Shown(std::vector<lxe::FixtureIndexEntry> const& entries)
{
    std::vector<std::string> shown;
    for (lxe::FixtureIndexEntry const& entry : entries)
        shown.push_back(entry.GetRep()->GetName().toStdString() + " @" + std::to_string(entry.GetFixtureId().GetIndex())
                        + " " + entry.GetRep()->GetManufacturer().utf8StdString());
    return shown;
}

// The workspace holds Spot and Wash of Acme, Beam and Strobe of Beta; the
// selected server's cache holds Cloud (GUID kept in mCloudGuid, Acme) at 10.
// Both indexes are kept, and the manufacturers listed.
struct WorkspaceAndCache {
    WorkspaceAndCache()
    {
        for (auto const& held : mHeld)
            mWorkspace.Add(held.Get());
        mCache.Put(10, mCloud.Get(), 0);
        mCache.mCountsRevisions = true;
        mComposite.SetChildStore(lxe::kLocalStore, &mWorkspace);
        mComposite.SetChildStore(lxe::kCloudStore, &mCache);
        mComposite.GetManufacturerIndex();
        mComposite.GetIndex();
    }

    // A save of these classes, in this order.
    void Save(std::vector<COMPtr<lxe::FixtureClass>> const& classes)
    {
        lxe::WorkspaceSaveList fixtures;
        for (auto const& fixtureClass : classes)
            fixtures.push_back({COMPtr<IFixtureClass>(fixtureClass.Get()), nullptr});
        // To no file: the store takes the classes all the same.
        mWorkspace.StartWrite(CAF::String(), std::move(fixtures));
        mWorkspace.WaitForWrite();
        mWorkspace.FinishWrite();
    }

    std::vector<std::string> FreshRead()
    {
        lxe::CompositeFixtureStore fresh;
        fresh.SetChildStore(lxe::kLocalStore, &mWorkspace);
        fresh.SetChildStore(lxe::kCloudStore, &mCache);
        return Shown(fresh.GetIndex());
    }

    sys::ClassId mCloudGuid{sys::ClassId::Generate};
    COMPtr<lxe::FixtureClass> mCloud = MakeClass("Cloud", "Acme", {6}, mCloudGuid);
    std::vector<COMPtr<lxe::FixtureClass>> mHeld = {MakeClass("Spot", "Acme", {4, 8}),
                                                    MakeClass("Wash", "Acme", {12}),
                                                    MakeClass("Beam", "Beta", {16}),
                                                    MakeClass("Strobe", "Beta", {2, 3, 4})};
    lxe::MemBasedFixtureStore mWorkspace;
    store_test::FakeStore mCache;
    lxe::CompositeFixtureStore mComposite;
};

class WorkspaceIndexChangesTest : public ::testing::Test, protected WorkspaceAndCache {};

TEST(WorkspaceIndexChangesTableTest, ASaveTellsTheFixturesItChanged)
{
    struct Case {
        char const* name;
        // The classes saved, made from those held.
        std::function<std::vector<COMPtr<lxe::FixtureClass>>(WorkspaceAndCache&)> saved;
        std::set<std::uint64_t> changed;
        std::vector<std::string> listedNow;
        std::vector<std::string> makersAdded;
        std::vector<std::string> makersRemoved;
    };
    using Classes = std::vector<COMPtr<lxe::FixtureClass>>;
    const Case cases[] = {
        {"a rename keeps the fixture's id",
         [](WorkspaceAndCache& t) {
             Classes classes = t.mHeld;
             classes[1] = MakeClass("Wash XL", "Acme", {12}, lxe::ClassIdOf(t.mHeld[1].Get()));
             return classes;
         },
         {1},
         {"Wash XL (Chn = 12) @1 Acme"},
         {},
         {}},
        {"a fixture deleted leaves the others' ids",
         [](WorkspaceAndCache& t) { return Classes{t.mHeld[0], t.mHeld[2], t.mHeld[3]}; },
         {1},
         {},
         {},
         {}},
        {"a fixture added goes after the last",
         [](WorkspaceAndCache& t) {
             Classes classes = t.mHeld;
             classes.push_back(MakeClass("Hazer", "Acme", {2}));
             return classes;
         },
         {4},
         {"Hazer (Chn = 2) @4 Acme"},
         {},
         {}},
        {"a new manufacturer",
         [](WorkspaceAndCache& t) {
             Classes classes = t.mHeld;
             classes[2] = MakeClass("Beam", "Gamma", {16}, lxe::ClassIdOf(t.mHeld[2].Get()));
             return classes;
         },
         {2},
         {"Beam (Chn = 16) @2 Gamma"},
         {"Gamma=2"},
         {}},
        {"a manufacturer gone with its fixtures",
         [](WorkspaceAndCache& t) { return Classes{t.mHeld[0], t.mHeld[1]}; },
         {2, 3},
         {},
         {},
         {"Beta=1"}},
        {"a cached fixture dropped hides the cache's copy",
         [](WorkspaceAndCache& t) {
             Classes classes = t.mHeld;
             classes.push_back(MakeClass("Cloud", "Acme", {6}, t.mCloudGuid));
             return classes;
         },
         {4, kCacheSlot | 10},
         {"Cloud (Chn = 6) @4 Acme"},
         {},
         {}},
        {"a rename and a fixture added in one save",
         [](WorkspaceAndCache& t) {
             Classes classes = t.mHeld;
             classes[3] = MakeClass("Strobe II", "Beta", {2, 3, 4}, lxe::ClassIdOf(t.mHeld[3].Get()));
             classes.push_back(MakeClass("Fogger", "Delta", {1}));
             return classes;
         },
         {3, 4},
         {"Strobe II (Mode 1) (Chn = 2) @3 Beta",
          "Strobe II (Mode 2) (Chn = 3) @3 Beta",
          "Strobe II (Mode 3) (Chn = 4) @3 Beta",
          "Fogger (Chn = 1) @4 Delta"},
         {"Delta=2"},
         {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceAndCache t;
        const std::uint64_t listed = t.mComposite.Revision();
        std::vector<COMPtr<IFixtureClass>> kept;
        for (unsigned int id = 0; id < 4; ++id)
            kept.push_back(t.mWorkspace.GetClass(lxe::FixtureId(id)));

        t.Save(c.saved(t));
        std::vector<lxe::FixtureId> changed;
        std::vector<lxe::FixtureIndexEntry> entries;
        ASSERT_TRUE(t.mComposite.GetIndexChanges(listed, changed, entries));
        std::set<std::uint64_t> changedIds;
        for (lxe::FixtureId id : changed)
            changedIds.insert(id.GetIndex());
        EXPECT_EQ(changedIds, c.changed);
        EXPECT_EQ(Shown(entries), c.listedNow);
        EXPECT_EQ(Shown(t.mComposite.GetIndex()), t.FreshRead());
        for (unsigned int id = 0; id < 4; ++id) {
            if (c.changed.count(id) == 0)
                EXPECT_EQ(t.mWorkspace.GetClass(lxe::FixtureId(id)).Get(), kept[id].Get()) << "fixture " << id;
        }

        std::vector<lxe::ManufacturerIndexEntry> added;
        std::vector<lxe::ManufacturerIndexEntry> removed;
        t.mComposite.FollowManufacturers(added, removed);
        const auto named = [](std::vector<lxe::ManufacturerIndexEntry> const& makers) {
            std::vector<std::string> names;
            for (lxe::ManufacturerIndexEntry const& maker : makers)
                names.push_back(maker.mName.utf8StdString() + "=" + std::to_string(maker.mId.GetIndex()));
            return names;
        };
        EXPECT_EQ(named(added), c.makersAdded);
        EXPECT_EQ(named(removed), c.makersRemoved);
        // A manufacturer that came lists its fixtures under its new id.
        for (lxe::ManufacturerIndexEntry const& maker : added)
            EXPECT_FALSE(t.mComposite.GetIndex(maker.mId).empty()) << maker.mName.utf8StdString();
    }
}

// The cache's copy comes back once the workspace's copy of its GUID is deleted.
TEST_F(WorkspaceIndexChangesTest, DeletingTheWorkspaceCopyShowsTheCachedOneAgain)
{
    Save({mHeld[0], mHeld[1], MakeClass("Cloud", "Acme", {6}, mCloudGuid)});
    mComposite.GetIndex();
    const std::uint64_t listed = mComposite.Revision();
    Save({mHeld[0], mHeld[1]});
    std::vector<lxe::FixtureId> changed;
    std::vector<lxe::FixtureIndexEntry> entries;
    ASSERT_TRUE(mComposite.GetIndexChanges(listed, changed, entries));
    EXPECT_EQ(Shown(entries), std::vector<std::string>{"Cloud (Chn = 6) @" + std::to_string(kCacheSlot | 10) + " Acme"});
    EXPECT_EQ(Shown(mComposite.GetIndex()), FreshRead());
}

// A save that puts a class between others, which no tree save does, renumbers
// every fixture: a reader is told to read everything again.
TEST_F(WorkspaceIndexChangesTest, AClassPutBetweenOthersMakesEveryFixtureNew)
{
    Save({mHeld[0], mHeld[1], mHeld[2]});
    const std::uint64_t listed = mComposite.KeptRevision();
    Save({mHeld[0], MakeClass("Between", "Acme", {1}), mHeld[1], mHeld[2]});
    std::vector<lxe::FixtureId> changed;
    std::vector<lxe::FixtureIndexEntry> entries;
    EXPECT_FALSE(mComposite.GetIndexChanges(listed, changed, entries));
    EXPECT_EQ(Shown(mComposite.GetIndex()), FreshRead());
    EXPECT_EQ(lxe::LightNameOf(mWorkspace.GetClass(mComposite.GetIndex()[2].GetFixtureId()).Get()).utf8StdString(),
              "Between");
}

} // namespace

namespace {

// A save of more fixtures than one slice tells them a slice at a time: a
// reader following the store is told at most a slice's fixtures per turn,
// a save made meanwhile joins its own to those untold, and once all are
// told the kept index lists what a fresh read lists. Handing the classes
// out makes every fixture new, the untold ones too.
TEST_F(WorkspaceIndexChangesTest, ASaveOfManyFixturesIsToldASliceAtATime)
{
    constexpr std::size_t kSlice = lxe::WorkspaceFixtureIds::kToldAtOnce;
    constexpr std::size_t kMore = 2 * kSlice + 100;
    for (std::size_t n = 0; n < kMore; ++n) {
        mHeld.push_back(MakeClass(("Filler " + std::to_string(n)).c_str(), "Acme", {2}));
        mWorkspace.Add(mHeld.back().Get());
    }
    mComposite.GetIndex();
    std::vector<COMPtr<lxe::FixtureClass>> renamed;
    for (auto const& held : mHeld)
        renamed.push_back(MakeClass((lxe::LightNameOf(held.Get()).utf8StdString() + " renamed").c_str(), "Acme", {2},
                                    lxe::ClassIdOf(held.Get())));
    const auto toldSince = [this](std::uint64_t revision) {
        std::vector<lxe::FixtureId> changed;
        std::vector<lxe::FixtureIndexEntry> entries;
        EXPECT_TRUE(mComposite.GetIndexChanges(revision, changed, entries));
        return changed.size();
    };

    std::uint64_t revision = mComposite.KeptRevision();
    Save(renamed);
    EXPECT_EQ(toldSince(revision), kSlice);
    ASSERT_TRUE(mWorkspace.HasUntoldChanges());
    // Meanwhile the first fixture is removed and the last renamed again.
    std::vector<COMPtr<lxe::FixtureClass>> again(renamed.begin() + 1, renamed.end());
    again.back() = MakeClass("Last", "Acme", {2}, lxe::ClassIdOf(renamed.back().Get()));
    revision = mComposite.KeptRevision();
    Save(again);
    std::size_t tells = 1;
    std::size_t told = toldSince(revision);
    EXPECT_LE(told, kSlice);
    while (mWorkspace.HasUntoldChanges()) {
        revision = mComposite.KeptRevision();
        mWorkspace.TellMoreChanges();
        EXPECT_LE(toldSince(revision), kSlice);
        told += toldSince(revision);
        ++tells;
    }
    // Every fixture, the ones of the first save's first slice again only where the second save changed them.
    EXPECT_EQ(told, mHeld.size() - kSlice + 1);
    EXPECT_EQ(tells, std::size_t(2));
    EXPECT_EQ(Shown(mComposite.GetIndex()), FreshRead());

    std::vector<COMPtr<lxe::FixtureClass>> third;
    for (auto const& held : again)
        third.push_back(MakeClass("Third", "Acme", {2}, lxe::ClassIdOf(held.Get())));
    Save(third);
    ASSERT_TRUE(mWorkspace.HasUntoldChanges());
    mWorkspace.GetClasses();
    EXPECT_FALSE(mWorkspace.HasUntoldChanges());
    EXPECT_EQ(Shown(mComposite.GetIndex()), FreshRead());
}

} // namespace
