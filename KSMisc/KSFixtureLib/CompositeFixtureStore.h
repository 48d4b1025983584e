#pragma once

// lxe::CompositeFixtureStore: the library's one view of up to three stores in
// fixed slots (local workspace, selected server's cache, production server's
// cache). A fixture id carries its slot in the top 16 bits; a fixture that
// several children hold is listed once, from the lowest slot; manufacturers
// are merged by name; entries of slot 0 and 2 are marked in their flags. The
// composite does not own its children: the owner empties a slot before its
// child dies. A reader that keeps what it listed (the library panel) learns
// from it the fixtures and workspace manufacturers changed since, so that it
// touches only those.

#include "KSFixtureLib/FixtureStore.h"
#include "KSFixtureLib/KeptFixtureIndex.h"
#include "KSFixtureLib/ManufacturerTally.h"
#include "KSFixtureLib/StoreChangeLog.h"

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lxe {

class CompositeFixtureStore : public FixtureStore {
public:
    // Per slot, the child's manufacturer id of one merged name.
    using ManufacturerEntry = std::map<unsigned int, ManufacturerId>;

    static constexpr unsigned int kSlotShift = 48;

    CompositeFixtureStore() = default;
    CompositeFixtureStore(CompositeFixtureStore const&) = delete;
    CompositeFixtureStore& operator=(CompositeFixtureStore const&) = delete;

    // A store or null into one of the three slots.
    void SetChildStore(StoreIndex slot, FixtureStore* store);
    FixtureStore* GetChildStore(StoreIndex slot) const;

    static FixtureId GetCompositeFixtureId(unsigned short slot, FixtureId id);
    static unsigned int GetChildIndex(FixtureId id);
    static FixtureId GetStoreFixtureId(FixtureId id);

    std::vector<sys::ClassId> GetFixturesClassIds() override;
    std::vector<FixtureIndexEntry> GetIndex() override;
    std::vector<FixtureIndexEntry> GetIndex(ManufacturerId manufacturer) override;
    std::vector<ManufacturerIndexEntry> GetManufacturerIndex() override;
    MatchingModeIndex GetMatchingModeIndex(FixtureDefn const& defn) override;
    COMPtr<IFixtureClass> GetClass(FixtureId id) override;
    COMPtr<IFixtureClass> GetClass(sys::ClassId const& classId) override;
    std::optional<StoredClass> GetStoredClass(FixtureId id) override;
    // Not supported: classes are added to a child.
    void Add(IFixtureClass* fixtureClass) override;
    // Brings each kept index up to date from the fixtures its child changed
    // since: called while a sync writes, a few fixtures at a time, it spares
    // the next index call the changes of a whole sync. An index not kept yet
    // is left to that call.
    void FollowChildren();

    // Moves whenever what the kept indexes list changes: a reader notes it
    // when it lists, and later asks for the changes since.
    std::uint64_t Revision() const { return mChanges.Revision(); }
    // The kept indexes brought up to their children's revisions first: the
    // revision at which GetIndexChanges can tell what changed.
    std::uint64_t KeptRevision();
    // The composite fixtures whose listing changed after the revision, a
    // GUID hidden or shown again by another slot's change included, and the
    // entries each lists now (none for one gone or hidden), in the order of
    // GetIndex. False when it cannot tell: a slot set anew or read whole since,
    // or a child that keeps no revision; the reader lists everything again.
    bool GetIndexChanges(std::uint64_t revision, std::vector<FixtureId>& changed,
                         std::vector<FixtureIndexEntry>& entries) override;
    // The workspace manufacturers that came or went, by the fixtures changed
    // since the latest GetManufacturerIndex or FollowManufacturers: a name new
    // to the list gets an id after the last, a name no store lists any more
    // keeps its id without entries. The ids of the other names stay.
    void FollowManufacturers(std::vector<ManufacturerIndexEntry>& added,
                             std::vector<ManufacturerIndexEntry>& removed);

private:
    // The slot that first supplied each GUID during one index call.
    using GuidSlots = std::unordered_map<sys::ClassId, unsigned int, GuidHash>;

    // A child's index as read at a revision of the child.
    struct KeptIndex {
        bool valid = false;
        std::uint64_t revision = 0;
        KeptFixtureIndex index;
    };

    // The child's kept index brought up to its revision; null for a child
    // that cannot tell one, whose index is read afresh.
    KeptFixtureIndex const* ChildIndex(unsigned int slot);
    // The kept index brought up to date from the fixtures the child changed
    // since its revision, each logged with those of a higher slot whose GUID
    // it hides or shows; false when the child cannot tell them.
    bool UpdateKeptIndex(unsigned int slot);
    // The child's whole index where one was made away from here at its
    // revision: nothing is read then.
    bool TakeMadeIndex(unsigned int slot, std::uint64_t revision);
    void AssignKeptIndex(unsigned int slot);
    // Whether a lower slot lists the GUID, which hides it here.
    bool HiddenBelow(unsigned int slot, sys::ClassId const& classId) const;
    // The workspace store's manufacturer ids anew, for the names it lists now.
    void TakeWorkspaceMakers(std::vector<ManufacturerIndexEntry>& added,
                             std::vector<ManufacturerIndexEntry>& removed);

    void RebuildManufacturesIndex();
    void AddChildEntries(unsigned int slot, std::vector<FixtureIndexEntry> const& childEntries,
                         GuidSlots& guidSlots, std::vector<FixtureIndexEntry>& entries) const;
    static void AddChildEntry(unsigned int slot, FixtureIndexEntry const& entry, GuidSlots& guidSlots,
                              std::vector<FixtureIndexEntry>& entries);
    ManufacturerId CompositeManufacturerId(unsigned int slot, ManufacturerId childId) const;

    std::array<FixtureStore*, kStoreCount> mChildren{};
    // Kept until the slot is set again; brought up to date from the fixtures
    // the child changed, or read again when it cannot tell them.
    std::array<KeptIndex, kStoreCount> mKeptIndex;
    // Each change of what the kept indexes list, by composite fixture id.
    StoreChangeLog mChanges;
    std::vector<std::pair<CAF::String, ManufacturerEntry>> mManufacturers;
    std::map<CAF::String, ManufacturerId> mManufacturerIdOf;
    // The workspace fixtures per manufacturer name of the workspace's kept
    // index; moved when a name came or went since the manufacturers were
    // last followed.
    ManufacturerTally mWorkspaceMakers;
    // Per slot, the composite id of each child manufacturer id; a map, so a
    // child's sparse or huge ids cost nothing, and an absent id has none.
    std::array<std::map<ManufacturerId, ManufacturerId>, kStoreCount> mLookup;
};

} // namespace lxe
