#pragma once

// lxe::CompositeFixtureStore: the library's one view of up to three stores in
// fixed slots (local workspace, selected server's cache, production server's
// cache). A fixture id carries its slot in the top 16 bits; a fixture that
// several children hold is listed once, from the lowest slot; manufacturers
// are merged by name; entries of slot 0 and 2 are marked in their flags. The
// composite does not own its children: the owner empties a slot before its
// child dies.

#include "KSFixtureLib/FixtureStore.h"
#include "KSFixtureLib/KeptFixtureIndex.h"

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lxe {

struct GuidHash {
    std::size_t operator()(sys::ClassId const& id) const noexcept;
};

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
    // since its revision; false when the child cannot tell them.
    static bool UpdateKeptIndex(FixtureStore& child, KeptIndex& kept);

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
    std::vector<std::pair<CAF::String, ManufacturerEntry>> mManufacturers;
    // Per slot, the composite id of each child manufacturer id; a map, so a
    // child's sparse or huge ids cost nothing, and an absent id has none.
    std::array<std::map<ManufacturerId, ManufacturerId>, kStoreCount> mLookup;
};

} // namespace lxe
