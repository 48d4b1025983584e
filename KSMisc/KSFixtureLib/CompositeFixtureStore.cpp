#include "KSFixtureLib/CompositeFixtureStore.h"

#include <cstring>
#include <functional>

namespace lxe {

namespace {

constexpr std::uint64_t kChildIdMask = (std::uint64_t(1) << CompositeFixtureStore::kSlotShift) - 1;

// Child ids that would run into the slot bits cannot be given a composite id.
bool FitsBelowSlot(FixtureId id)
{
    return id.GetIndex() <= kChildIdMask;
}

FixtureFlags FlagOfSlot(unsigned int slot)
{
    switch (slot) {
    case kLocalStore: return kFixtureFlagLocal;
    case kProductionStore: return kFixtureFlagProduction;
    default: return 0;
    }
}

} // namespace

std::size_t GuidHash::operator()(sys::ClassId const& id) const noexcept
{
    std::uint64_t halves[2];
    static_assert(sizeof halves == sizeof(_GUID), "a GUID is 16 bytes");
    std::memcpy(halves, &id.GetGuid(), sizeof halves);
    return std::hash<std::uint64_t>()(halves[0] * 0x9E3779B97F4A7C15ull ^ halves[1]);
}

void CompositeFixtureStore::SetChildStore(StoreIndex slot, FixtureStore* store)
{
    KS_ASSERT(slot < kStoreCount);
    mChildren[slot] = store;
    mKeptIndex[slot] = KeptIndex();
}

FixtureStore* CompositeFixtureStore::GetChildStore(StoreIndex slot) const
{
    KS_ASSERT(slot < kStoreCount);
    return mChildren[slot];
}

FixtureId CompositeFixtureStore::GetCompositeFixtureId(unsigned short slot, FixtureId id)
{
    return FixtureId(std::uint64_t(slot) << kSlotShift | id.GetIndex());
}

unsigned int CompositeFixtureStore::GetChildIndex(FixtureId id)
{
    return static_cast<unsigned int>(id.GetIndex() >> kSlotShift);
}

FixtureId CompositeFixtureStore::GetStoreFixtureId(FixtureId id)
{
    return FixtureId(id.GetIndex() & kChildIdMask);
}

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
    GuidSlots guidSlots;
    for (unsigned int slot = 0; slot < kStoreCount; ++slot) {
        if (mChildren[slot] == nullptr)
            continue;
        KeptFixtureIndex const* kept = ChildIndex(slot);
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
    if (!kept.valid || !UpdateKeptIndex(*child, kept))
        kept.index.Assign(child->GetIndex());
    kept.revision = revision;
    kept.valid = true;
    return &kept.index;
}

void CompositeFixtureStore::FollowChildren()
{
    for (unsigned int slot = 0; slot < kStoreCount; ++slot) {
        KeptIndex& kept = mKeptIndex[slot];
        std::uint64_t revision = 0;
        if (mChildren[slot] == nullptr || !kept.valid || !mChildren[slot]->GetRevision(revision)
            || kept.revision == revision)
            continue;
        // One that cannot tell its changes is read whole by the next index call.
        kept.valid = UpdateKeptIndex(*mChildren[slot], kept);
        kept.revision = revision;
    }
}

// Only the changed fixtures' entries are touched: a sync's tick costs what
// it wrote, not the size of the library.
bool CompositeFixtureStore::UpdateKeptIndex(FixtureStore& child, KeptIndex& kept)
{
    std::vector<FixtureId> changed;
    std::vector<FixtureIndexEntry> changedEntries;
    if (!child.GetIndexChanges(kept.revision, changed, changedEntries))
        return false;
    kept.index.Patch(changed, changedEntries);
    return true;
}

std::vector<FixtureIndexEntry> CompositeFixtureStore::GetIndex(ManufacturerId manufacturer)
{
    std::vector<FixtureIndexEntry> entries;
    if (manufacturer.GetIndex() >= mManufacturers.size())
        return entries;
    GuidSlots guidSlots;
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
    if (!FitsBelowSlot(entry.GetFixtureId()))
        return;
    FixtureIndexEntryRep* rep = entry.GetRep();
    const auto [found, added] = guidSlots.emplace(rep->GetClassId(), slot);
    if (!added && found->second != slot)
        return;
    rep->AddFlags(FlagOfSlot(slot));
    entries.emplace_back(rep, GetCompositeFixtureId(static_cast<unsigned short>(slot), entry.GetFixtureId()));
}

std::vector<ManufacturerIndexEntry> CompositeFixtureStore::GetManufacturerIndex()
{
    RebuildManufacturesIndex();
    std::vector<ManufacturerIndexEntry> entries;
    for (std::size_t position = 0; position < mManufacturers.size(); ++position) {
        const ManufacturerId id(position);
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
        lookup.erase(lookup.upper_bound(childEntries.back().mId), lookup.end());
        for (ManufacturerIndexEntry const& entry : childEntries)
            byName[entry.mName][slot] = entry.mId;
    }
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
            std::set<ModeId>& modes = result[CompositeManufacturerId(slot, childManufacturer)];
            for (ModeId mode : childModes) {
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
