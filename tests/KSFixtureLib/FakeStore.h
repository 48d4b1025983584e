/*
 * Keeps every Put in a list in insertion order, and answers each lxe::FixtureStore query by
 * scanning that list: the class ids, the fixture index (whole or one manufacturer's), the
 * manufacturer index, and lookups by fixture id or by class id. Public fields let a test set the
 * matching-mode answer and the revision, and read back what was asked through mIndexReads and
 * mAskedIds. Add does nothing, so a class is found only if the test Put it before the query.
 */
#pragma once

// A child store for the composite's tests: classes under fixture ids and
// manufacturer ids of the test's choosing, however sparse or large, and a
// matching-mode index set by the test. It builds new records on every call and
// tells a revision only when the test gives it one.

#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/FixtureStore.h"

#include <map>
#include <utility>
#include <vector>

namespace store_test {

class FakeStore : public lxe::FixtureStore {
public:
    // Duplicates are not checked: two Puts with one fixture id keep both entries, and GetClass by
    // that id returns the first.
    void Put(std::uint64_t fixtureId, IFixtureClass* fixtureClass, std::uint64_t manufacturerId)
    {
        mClasses.push_back({lxe::FixtureId(fixtureId), fixtureClass, lxe::ManufacturerId(manufacturerId)});
    }

    std::vector<sys::ClassId> GetFixturesClassIds() override
    {
        std::vector<sys::ClassId> ids;
        for (Held const& held : mClasses)
            ids.push_back(lxe::ClassIdOf(held.mClass.Get()));
        return ids;
    }
    std::vector<lxe::FixtureIndexEntry> GetIndex() override
    {
        // Only the unfiltered overload counts reads; GetIndex for one manufacturer leaves
        // mIndexReads unchanged.
        ++mIndexReads;
        return EntriesOf(nullptr);
    }
    std::vector<lxe::FixtureIndexEntry> GetIndex(lxe::ManufacturerId manufacturer) override
    {
        return EntriesOf(&manufacturer);
    }
    // Ascending by id, as every store lists them.
    std::vector<lxe::ManufacturerIndexEntry> GetManufacturerIndex() override
    {
        // The map keeps one name per manufacturer id, so a later Put's class overwrites the name.
        // Its key order gives the ascending result.
        std::map<lxe::ManufacturerId, CAF::String> names;
        for (Held const& held : mClasses)
            names[held.mManufacturer] = lxe::ManufacturerOf(held.mClass.Get());
        std::vector<lxe::ManufacturerIndexEntry> entries;
        for (auto const& [id, name] : names)
            entries.push_back({name, id});
        return entries;
    }
    lxe::MatchingModeIndex GetMatchingModeIndex(lxe::FixtureDefn const&) override { return mMatching; }
    COMPtr<IFixtureClass> GetClass(lxe::FixtureId id) override
    {
        // The id is recorded before the search, so ids that are not found are listed too.
        mAskedIds.push_back(id.GetIndex());
        for (Held const& held : mClasses) {
            if (held.mId == id)
                return held.mClass;
        }
        // An empty pointer when no held class has this id.
        return {};
    }
    COMPtr<IFixtureClass> GetClass(sys::ClassId const& classId) override
    {
        for (Held const& held : mClasses) {
            if (lxe::ClassIdOf(held.mClass.Get()) == classId)
                return held.mClass;
        }
        return {};
    }
    void Add(IFixtureClass*) override {}
    bool GetRevision(std::uint64_t& revision) const override
    {
        revision = mRevision;
        // When mCountsRevisions is false the call returns false, though revision is still written.
        return mCountsRevisions;
    }

    lxe::MatchingModeIndex mMatching;
    bool mCountsRevisions = false;
    std::uint64_t mRevision = 0;
    int mIndexReads = 0;
    std::vector<std::uint64_t> mAskedIds;

private:
    struct Held {
        lxe::FixtureId mId;
        COMPtr<IFixtureClass> mClass;
        lxe::ManufacturerId mManufacturer;
    };

    // A null manufacturer means no filter. Each entry that gAddFixtureIndexEntries gives for a
    // class is rebuilt from its representation with the fixture id given to Put.
    std::vector<lxe::FixtureIndexEntry> EntriesOf(lxe::ManufacturerId const* manufacturer) const
    {
        std::vector<lxe::FixtureIndexEntry> entries;
        for (Held const& held : mClasses) {
            if (manufacturer != nullptr && held.mManufacturer != *manufacturer)
                continue;
            std::vector<lxe::FixtureIndexEntry> modes;
            lxe::gAddFixtureIndexEntries(held.mClass.Get(), modes, 0);
            for (lxe::FixtureIndexEntry const& mode : modes)
                entries.emplace_back(mode.GetRep(), held.mId);
        }
        return entries;
    }

    std::vector<Held> mClasses;
};

} // namespace store_test
