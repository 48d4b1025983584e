/*
 * Merges the child stores in fixed slots into one store whose fixture ids carry the slot above bit
 * 48. Listing goes through a kept index per slot, which ChildIndex brings up to the child's
 * revision in one of three ways: it takes an index the child made elsewhere, patches the kept one
 * from the child's changes, or reads the child whole. Every change of a kept index is logged in
 * mChanges by composite id, and GetIndexChanges answers from that log. Manufacturers are merged by
 * name in mManufacturers and translated per slot through mLookup. GetManufacturerIndex or
 * FollowManufacturers fills both, and until one has run, GetIndex by manufacturer finds nothing.
 */
#include "KSFixtureLib/CompositeFixtureStore.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace lxe {

namespace {

// The low 48 bits, 0x0000FFFFFFFFFFFF, hold the child's own fixture index; the bits above them
// hold the slot.
constexpr std::uint64_t kChildIdMask = (std::uint64_t(1) << CompositeFixtureStore::kSlotShift) - 1;

// Child ids that would run into the slot bits cannot be given a composite id.
bool FitsBelowSlot(FixtureId id)
{
    return id.GetIndex() <= kChildIdMask;
}

// Any other slot adds no flag.
FixtureFlags FlagOfSlot(unsigned int slot)
{
    switch (slot) {
    case kLocalStore: return kFixtureFlagLocal;
    case kProductionStore: return kFixtureFlagProduction;
    default: return 0;
    }
}

} // namespace

// The kept index is dropped, so the next ChildIndex reads the new child whole or takes its made
// index. The workspace tally counted the old child, so it goes too. WrittenAll makes readers list
// everything again.
void CompositeFixtureStore::SetChildStore(StoreIndex slot, FixtureStore* store)
{
    KS_ASSERT(slot < kStoreCount);
    mChildren[slot] = store;
    mKeptIndex[slot] = KeptIndex();
    if (slot == kLocalStore)
        mWorkspaceMakers.Clear();
    mChanges.WrittenAll();
}

FixtureStore* CompositeFixtureStore::GetChildStore(StoreIndex slot) const
{
    KS_ASSERT(slot < kStoreCount);
    return mChildren[slot];
}

FixtureId CompositeFixtureStore::GetCompositeFixtureId(unsigned short slot, FixtureId id)
{
    // The child id is not masked, so callers check FitsBelowSlot first. Worked: slot 2 with child
    // index 5 gives 0x0002000000000005, which GetChildIndex reads back as 2 and GetStoreFixtureId
    // as 5.
    return FixtureId(std::uint64_t(slot) << kSlotShift | id.GetIndex());
}

unsigned int CompositeFixtureStore::GetChildIndex(FixtureId id)
{
    // The bits above 48 are returned as they stand and may reach kStoreCount or more, so each
    // caller here checks the range before indexing mChildren.
    return static_cast<unsigned int>(id.GetIndex() >> kSlotShift);
}

FixtureId CompositeFixtureStore::GetStoreFixtureId(FixtureId id)
{
    return FixtureId(id.GetIndex() & kChildIdMask);
}

// Unlike GetIndex, a GUID held by several children is repeated here, once per child.
std::vector<sys::ClassId> CompositeFixtureStore::GetFixturesClassIds()
{
    std::vector<sys::ClassId> ids;
    for (FixtureStore* child : mChildren) {
        if (child == nullptr)
            continue;
        const std::vector<sys::ClassId> childIds = child->GetFixturesClassIds();
        ids.insert(ids.end(), childIds.begin(), childIds.end());
    }
    return ids;
}

std::vector<FixtureIndexEntry> CompositeFixtureStore::GetIndex()
{
    std::vector<FixtureIndexEntry> entries;
    // This map is shared across all slots, so a GUID claimed by a lower slot is dropped from every
    // higher one.
    GuidSlots guidSlots;
    for (unsigned int slot = 0; slot < kStoreCount; ++slot) {
        if (mChildren[slot] == nullptr)
            continue;
        KeptFixtureIndex const* kept = ChildIndex(slot);
        // A child without a revision is asked for its whole index on every call.
        if (kept == nullptr) {
            AddChildEntries(slot, mChildren[slot]->GetIndex(), guidSlots, entries);
            continue;
        }
        guidSlots.reserve(guidSlots.size() + kept->EntryCount());
        entries.reserve(entries.size() + kept->EntryCount());
        kept->ForEach([&](FixtureIndexEntry const& entry) { AddChildEntry(slot, entry, guidSlots, entries); });
    }
    return entries;
}

// A cache's index runs to tens of thousands of modes read from its database,
// and a sync writes to it every few hundred milliseconds: after a write only
// the fixtures written are read again.
KeptFixtureIndex const* CompositeFixtureStore::ChildIndex(unsigned int slot)
{
    FixtureStore* child = mChildren[slot];
    std::uint64_t revision = 0;
    if (!child->GetRevision(revision))
        return nullptr;
    KeptIndex& kept = mKeptIndex[slot];
    if (kept.valid && kept.revision == revision)
        return &kept.index;
    // The made index is tried first, then a patch when an index is kept, then a whole read when
    // neither works. Worked: kept at revision 7 with the child at 9 and no made index,
    // UpdateKeptIndex asks for the changes since 7, and the kept revision becomes 9.
    if (!TakeMadeIndex(slot, revision) && (!kept.valid || !UpdateKeptIndex(slot)))
        AssignKeptIndex(slot);
    kept.revision = revision;
    kept.valid = true;
    return &kept.index;
}

void CompositeFixtureStore::FollowChildren()
{
    for (unsigned int slot = 0; slot < kStoreCount; ++slot) {
        KeptIndex& kept = mKeptIndex[slot];
        std::uint64_t revision = 0;
        // Slots never kept are skipped, since their first read happens in ChildIndex.
        if (mChildren[slot] == nullptr || !kept.valid || !mChildren[slot]->GetRevision(revision)
            || kept.revision == revision)
            continue;
        // One that cannot tell its changes is read whole by the next index call.
        kept.valid = TakeMadeIndex(slot, revision) || UpdateKeptIndex(slot);
        kept.revision = revision;
    }
}

// Only the changed fixtures' entries are touched: a sync's tick or a save
// costs what it wrote, not the size of the library.
bool CompositeFixtureStore::UpdateKeptIndex(unsigned int slot)
{
    KeptIndex& kept = mKeptIndex[slot];
    std::vector<FixtureId> changed;
    std::vector<FixtureIndexEntry> changedEntries;
    // kept.revision is still the old revision here, so the child reports what changed since the
    // last read.
    if (!mChildren[slot]->GetIndexChanges(kept.revision, changed, changedEntries))
        return false;
    // Reserved: after a save of every fixture each growth of a large vector
    // would search a heap the save's threads left fragmented.
    std::vector<sys::ClassId> guids;
    guids.reserve(changed.size() + changedEntries.size());
    std::vector<FixtureIndexEntry> before;
    if (slot == kLocalStore)
        before.reserve(changedEntries.size());
    // Old entries must be read before Patch replaces them. Their GUIDs may now show again in
    // higher slots, and for the workspace they are subtracted from the tally.
    for (FixtureId fixture : changed) {
        std::vector<FixtureIndexEntry> const* modes = kept.index.Find(fixture.GetIndex());
        if (modes == nullptr || modes->empty())
            continue;
        guids.push_back(modes->front().GetRep()->GetClassId());
        if (slot == kLocalStore)
            before.insert(before.end(), modes->begin(), modes->end());
    }
    for (FixtureIndexEntry const& entry : changedEntries)
        guids.push_back(entry.GetRep()->GetClassId());
    // The new ones counted first: a manufacturer whose fixtures all changed
    // does not seem to go and come again.
    if (slot == kLocalStore) {
        mWorkspaceMakers.Count(changedEntries, 1);
        mWorkspaceMakers.Count(before, -1);
    }
    kept.index.Patch(changed, changedEntries);
    // For any slot but the workspace, before is empty.
    mChildren[slot]->LetGo(std::move(before));

    std::vector<FixtureId> logged;
    logged.reserve(changed.size());
    // Fixtures whose index runs into the slot bits were never listed, so they are not logged.
    for (FixtureId fixture : changed) {
        if (FitsBelowSlot(fixture))
            logged.push_back(GetCompositeFixtureId(static_cast<unsigned short>(slot), fixture));
    }
    // Each GUID is looked up in the higher slots only once.
    std::sort(guids.begin(), guids.end());
    guids.erase(std::unique(guids.begin(), guids.end()), guids.end());
    // A GUID that appeared here or left may hide or show the same GUID in a higher slot, so those
    // fixtures are logged too. A higher slot not yet kept gets WrittenAll when it is first read.
    for (unsigned int higher = slot + 1; higher < kStoreCount; ++higher) {
        if (mChildren[higher] == nullptr || !mKeptIndex[higher].valid)
            continue;
        for (sys::ClassId const& classId : guids)
            mKeptIndex[higher].index.ForEachFixtureOf(classId, [&](std::uint64_t fixture) {
                logged.push_back(GetCompositeFixtureId(static_cast<unsigned short>(higher), FixtureId(fixture)));
            });
    }
    mChanges.Written(logged);
    return true;
}

// A workspace of tens of thousands of fixtures read at start takes the index
// its read made on its own thread: listing it here held the window.
bool CompositeFixtureStore::TakeMadeIndex(unsigned int slot, std::uint64_t revision)
{
    const std::unique_ptr<MadeFixtureIndex> made = mChildren[slot]->TakeMadeIndex();
    // A made index at another revision is freed with the unique_ptr, and the caller patches or
    // reads instead.
    if (!made || made->Revision() != revision)
        return false;
    mKeptIndex[slot].index = std::move(made->Index());
    if (slot == kLocalStore) {
        mWorkspaceMakers = std::move(made->Manufacturers());
        // Marked as moved, so the next FollowManufacturers lists the workspace names.
        mWorkspaceMakers.SetMoved(true);
    }
    mChanges.WrittenAll();
    return true;
}

void CompositeFixtureStore::AssignKeptIndex(unsigned int slot)
{
    const std::vector<FixtureIndexEntry> entries = mChildren[slot]->GetIndex();
    mKeptIndex[slot].index.Assign(entries);
    if (slot == kLocalStore) {
        // A fresh tally, because counting every entry onto the old tally would count them twice.
        mWorkspaceMakers = ManufacturerTally();
        mWorkspaceMakers.Count(entries, 1);
        mWorkspaceMakers.SetMoved(true);
    }
    mChanges.WrittenAll();
}

std::uint64_t CompositeFixtureStore::KeptRevision()
{
    // Each child's changes reach the log before the revision is read, so a reader noting this
    // value misses none of them.
    for (unsigned int slot = 0; slot < kStoreCount; ++slot) {
        if (mChildren[slot] != nullptr)
            ChildIndex(slot);
    }
    return mChanges.Revision();
}

bool CompositeFixtureStore::GetIndexChanges(std::uint64_t revision, std::vector<FixtureId>& changed,
                                            std::vector<FixtureIndexEntry>& entries)
{
    entries.clear();
    changed.clear();
    for (unsigned int slot = 0; slot < kStoreCount; ++slot) {
        // A single child that keeps no revision makes the whole answer unknown.
        if (mChildren[slot] != nullptr && ChildIndex(slot) == nullptr)
            return false;
    }
    if (!mChanges.ChangedSince(revision, changed))
        return false;
    // Listed as GetIndex lists them: by slot, then in each kept index's order.
    struct Listed {
        unsigned int slot;
        std::uint64_t place;
        FixtureId id;
        std::vector<FixtureIndexEntry> const* modes;
    };
    std::vector<Listed> listed;
    listed.reserve(changed.size());
    std::size_t count = 0;
    for (FixtureId id : changed) {
        const unsigned int slot = GetChildIndex(id);
        // Ids of empty or unknown slots stay in changed with no entries.
        if (slot >= kStoreCount || mChildren[slot] == nullptr)
            continue;
        const std::uint64_t child = GetStoreFixtureId(id).GetIndex();
        KeptFixtureIndex const& kept = mKeptIndex[slot].index;
        std::vector<FixtureIndexEntry> const* modes = kept.Find(child);
        std::uint64_t place = 0;
        // A removed fixture, one without a place in the kept index, or one hidden by a lower
        // slot's GUID also stays in changed but lists nothing.
        if (modes == nullptr || modes->empty() || !kept.PlaceOf(child, place)
            || HiddenBelow(slot, modes->front().GetRep()->GetClassId()))
            continue;
        listed.push_back({slot, place, id, modes});
        count += modes->size();
    }
    // Worked: slot 0 place 3 comes before slot 0 place 9, which comes before slot 1 place 0.
    std::sort(listed.begin(), listed.end(), [](Listed const& a, Listed const& b) {
        return std::tie(a.slot, a.place) < std::tie(b.slot, b.place);
    });
    entries.reserve(count);
    for (Listed const& fixture : listed) {
        for (FixtureIndexEntry const& entry : *fixture.modes) {
            entry.GetRep()->AddFlags(FlagOfSlot(fixture.slot));
            entries.emplace_back(entry.GetRep(), fixture.id);
        }
    }
    return true;
}

bool CompositeFixtureStore::HiddenBelow(unsigned int slot, sys::ClassId const& classId) const
{
    // Only valid kept lower indexes are searched; a lower child not yet read hides nothing here.
    for (unsigned int lower = 0; lower < slot; ++lower) {
        if (mChildren[lower] != nullptr && mKeptIndex[lower].valid && mKeptIndex[lower].index.HoldsGuid(classId))
            return true;
    }
    return false;
}

void CompositeFixtureStore::FollowManufacturers(std::vector<ManufacturerIndexEntry>& added,
                                                std::vector<ManufacturerIndexEntry>& removed)
{
    added.clear();
    removed.clear();
    // Brings the workspace's kept index, and with it the tally, up to date first.
    if (mChildren[kLocalStore] != nullptr)
        ChildIndex(kLocalStore);
    // If no name came or went, both lists stay empty.
    if (!mWorkspaceMakers.Moved())
        return;
    mWorkspaceMakers.SetMoved(false);
    TakeWorkspaceMakers(added, removed);
}

// Only when a name came or went: the workspace store numbers its names anew
// on every listing of them.
void CompositeFixtureStore::TakeWorkspaceMakers(std::vector<ManufacturerIndexEntry>& added,
                                                std::vector<ManufacturerIndexEntry>& removed)
{
    std::vector<ManufacturerIndexEntry> const workspace =
        mChildren[kLocalStore] != nullptr ? mChildren[kLocalStore]->GetManufacturerIndex()
                                          : std::vector<ManufacturerIndexEntry>();
    // Cleared because the workspace numbers its ids anew at each listing, so its old ids must not
    // keep mapping.
    auto& lookup = mLookup[kLocalStore];
    lookup.clear();
    std::set<std::uint64_t> listed;
    for (ManufacturerIndexEntry const& entry : workspace) {
        // A name not known before gets the next position: with ten names, a new name gets id 10.
        const auto [found, isNew] = mManufacturerIdOf.try_emplace(entry.mName, ManufacturerId(mManufacturers.size()));
        if (isNew)
            mManufacturers.emplace_back(entry.mName, ManufacturerEntry());
        ManufacturerEntry& held = mManufacturers[found->second.GetIndex()].second;
        // An empty entry means no slot held this name: either it is new, or it was removed earlier
        // and comes back under its old id.
        if (held.empty())
            added.push_back({entry.mName, found->second});
        held[kLocalStore] = entry.mId;
        lookup[entry.mId] = found->second;
        listed.insert(found->second.GetIndex());
    }
    for (std::size_t position = 0; position < mManufacturers.size(); ++position) {
        ManufacturerEntry& held = mManufacturers[position].second;
        // Names listed now, and names the workspace never held, are skipped; every other name
        // loses its workspace slot.
        if (listed.count(position) != 0 || held.erase(kLocalStore) == 0)
            continue;
        // A name counts as removed only when no other store still holds it.
        if (held.empty())
            removed.push_back({mManufacturers[position].first, ManufacturerId(position)});
    }
}

std::vector<FixtureIndexEntry> CompositeFixtureStore::GetIndex(ManufacturerId manufacturer)
{
    std::vector<FixtureIndexEntry> entries;
    // An id past the list gives nothing, as it does before any manufacturer listing.
    if (manufacturer.GetIndex() >= mManufacturers.size())
        return entries;
    GuidSlots guidSlots;
    // The map walks slots upward, so the lowest slot wins each GUID, as in GetIndex.
    for (auto const& [slot, childId] : mManufacturers[manufacturer.GetIndex()].second) {
        if (mChildren[slot] != nullptr)
            AddChildEntries(slot, mChildren[slot]->GetIndex(childId), guidSlots, entries);
    }
    return entries;
}

// A fixture is taken from the first slot that lists its GUID, with all its
// modes; two classes of one GUID inside that slot both stay.
void CompositeFixtureStore::AddChildEntries(unsigned int slot,
                                            std::vector<FixtureIndexEntry> const& childEntries,
                                            GuidSlots& guidSlots,
                                            std::vector<FixtureIndexEntry>& entries) const
{
    guidSlots.reserve(guidSlots.size() + childEntries.size());
    entries.reserve(entries.size() + childEntries.size());
    for (FixtureIndexEntry const& entry : childEntries)
        AddChildEntry(slot, entry, guidSlots, entries);
}

void CompositeFixtureStore::AddChildEntry(unsigned int slot, FixtureIndexEntry const& entry, GuidSlots& guidSlots,
                                          std::vector<FixtureIndexEntry>& entries)
{
    // A child index that reached the slot bits would change the slot its composite id decodes to,
    // so the entry is left out.
    if (!FitsBelowSlot(entry.GetFixtureId()))
        return;
    FixtureIndexEntryRep* rep = entry.GetRep();
    // The first slot to offer a GUID keeps it. Later entries of that GUID from the same slot stay;
    // from any other slot they are dropped.
    const auto [found, added] = guidSlots.emplace(rep->GetClassId(), slot);
    if (!added && found->second != slot)
        return;
    // The flag goes on the rep itself, which the new entry points to just as the child's entry
    // does.
    rep->AddFlags(FlagOfSlot(slot));
    entries.emplace_back(rep, GetCompositeFixtureId(static_cast<unsigned short>(slot), entry.GetFixtureId()));
}

std::vector<ManufacturerIndexEntry> CompositeFixtureStore::GetManufacturerIndex()
{
    // Ids are positions in name order and are rebuilt here, so any id may change at each call;
    // mManufacturerIdOf and mLookup are rebuilt to match.
    RebuildManufacturesIndex();
    mWorkspaceMakers.SetMoved(false);
    mManufacturerIdOf.clear();
    std::vector<ManufacturerIndexEntry> entries;
    for (std::size_t position = 0; position < mManufacturers.size(); ++position) {
        const ManufacturerId id(position);
        mManufacturerIdOf.emplace(mManufacturers[position].first, id);
        entries.push_back({mManufacturers[position].first, id});
        for (auto const& [slot, childId] : mManufacturers[position].second)
            mLookup[slot][childId] = id;
    }
    return entries;
}

void CompositeFixtureStore::RebuildManufacturesIndex()
{
    mManufacturers.clear();
    std::map<CAF::String, ManufacturerEntry> byName;
    for (unsigned int slot = 0; slot < kStoreCount; ++slot) {
        if (mChildren[slot] == nullptr)
            continue;
        const std::vector<ManufacturerIndexEntry> childEntries = mChildren[slot]->GetManufacturerIndex();
        if (childEntries.empty())
            continue;
        // As a table sized by the largest id would: ids past it are dropped.
        auto& lookup = mLookup[slot];
        // Ids at or below the last listed id keep their mapping until the loop in
        // GetManufacturerIndex overwrites the ones it lists.
        lookup.erase(lookup.upper_bound(childEntries.back().mId), lookup.end());
        for (ManufacturerIndexEntry const& entry : childEntries)
            byName[entry.mName][slot] = entry.mId;
    }
    // byName is sorted, so positions follow name order; a name found in several slots holds one
    // child id per slot.
    mManufacturers.assign(byName.begin(), byName.end());
}

ManufacturerId CompositeFixtureStore::CompositeManufacturerId(unsigned int slot, ManufacturerId childId) const
{
    const auto found = mLookup[slot].find(childId);
    return found == mLookup[slot].end() ? ManufacturerId::None() : found->second;
}

MatchingModeIndex CompositeFixtureStore::GetMatchingModeIndex(FixtureDefn const& defn)
{
    MatchingModeIndex result;
    for (unsigned int slot = 0; slot < kStoreCount; ++slot) {
        if (mChildren[slot] == nullptr)
            continue;
        for (auto const& [childManufacturer, childModes] : mChildren[slot]->GetMatchingModeIndex(defn)) {
            // The modes of every child manufacturer this slot has no mapping for are pooled under
            // None.
            std::set<ModeId>& modes = result[CompositeManufacturerId(slot, childManufacturer)];
            for (ModeId mode : childModes) {
                // There is no GUID merging here: a fixture held by two slots gives modes from
                // both.
                if (FitsBelowSlot(mode.GetFixtureId()))
                    modes.insert(
                        ModeId(GetCompositeFixtureId(static_cast<unsigned short>(slot), mode.GetFixtureId()),
                               mode.GetMode()));
            }
        }
    }
    return result;
}

COMPtr<IFixtureClass> CompositeFixtureStore::GetClass(FixtureId id)
{
    const unsigned int slot = GetChildIndex(id);
    if (slot >= kStoreCount || mChildren[slot] == nullptr)
        return {};
    return mChildren[slot]->GetClass(GetStoreFixtureId(id));
}

std::optional<StoredClass> CompositeFixtureStore::GetStoredClass(FixtureId id)
{
    const unsigned int slot = GetChildIndex(id);
    if (slot >= kStoreCount || mChildren[slot] == nullptr)
        return std::nullopt;
    return mChildren[slot]->GetStoredClass(GetStoreFixtureId(id));
}

COMPtr<IFixtureClass> CompositeFixtureStore::GetClass(sys::ClassId const& classId)
{
    // The first child in slot order that holds the class wins, just as the lowest slot wins in
    // GetIndex.
    for (FixtureStore* child : mChildren) {
        if (child == nullptr)
            continue;
        if (COMPtr<IFixtureClass> found = child->GetClass(classId))
            return found;
    }
    return {};
}

void CompositeFixtureStore::Add(IFixtureClass*)
{
    KS_ASSERT_TEXT(false, "CompositeFixtureStore::Add is not supported");
}

} // namespace lxe
