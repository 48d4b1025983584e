#pragma once

// lxe::FixtureStore: a store of fixture classes as the library reads it: the
// class GUIDs, the index of fixture modes, the manufacturers, the modes that
// match a definition, lookups by id or GUID, and adding a class. The in-memory
// workspace store, the cache database of a server and the composite of those
// implement it. GetManufacturerIndex (re)builds a store's manufacturer ids:
// callers call it before they use one. Ids a store does not hold give empty
// results, never errors; lookups hand out a new reference.

#include "KSFixtureLib/FixtureIndexEntry.h"
#include "KSFixtureLib/FixtureStoreIds.h"
#include "KSFixtureLib/MadeFixtureIndex.h"
#include "KSFixtureLib/StoredClass.h"
#include "sys/ClassId.h"
#include "util/COMPtr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

struct IFixtureClass;

namespace lxe {

class FixtureDefn;

// Per manufacturer, the modes that match; both ordered by value.
using MatchingModeIndex = std::map<ManufacturerId, std::set<ModeId>>;

class FixtureStore {
public:
    virtual ~FixtureStore() = default;

    // Every class's GUID in store order, repeats kept.
    virtual std::vector<sys::ClassId> GetFixturesClassIds() = 0;
    // One entry per mode of every class.
    virtual std::vector<FixtureIndexEntry> GetIndex() = 0;
    // The entries of one manufacturer of the latest manufacturer index.
    virtual std::vector<FixtureIndexEntry> GetIndex(ManufacturerId manufacturer) = 0;
    // Every manufacturer in ascending id order.
    virtual std::vector<ManufacturerIndexEntry> GetManufacturerIndex() = 0;
    // The store's modes that match a mode of the definition; none here.
    virtual MatchingModeIndex GetMatchingModeIndex(FixtureDefn const& defn);
    // A number that changes after every change of the store's content, so that
    // a reader may keep the index it read. False for a store that cannot
    // tell, whose index is read afresh every time.
    virtual bool GetRevision(std::uint64_t& revision) const;
    // For a reader who keeps the index: the fixtures written after a revision
    // this store gave and their entries now (none for a fixture removed), in
    // store order. False for a store that cannot tell, or no longer can for a
    // revision that old: the reader then reads the whole index again.
    virtual bool GetIndexChanges(std::uint64_t revision, std::vector<FixtureId>& changed,
                                 std::vector<FixtureIndexEntry>& entries);
    // For a reader who keeps the index: the store's whole index where one
    // was made away from the reader (MadeFixtureIndex), taken once, to keep
    // rather than read the store whole; null where none waits. It stands for
    // the store at its revision only.
    virtual std::unique_ptr<MadeFixtureIndex> TakeMadeIndex();
    // For a reader who keeps the index: the entries it kept of fixtures that
    // changed, to be let go of where the store lets go of its own. Here, at once.
    virtual void LetGo(std::vector<FixtureIndexEntry> entries);
    virtual COMPtr<IFixtureClass> GetClass(FixtureId id) = 0;
    virtual COMPtr<IFixtureClass> GetClass(sys::ClassId const& classId) = 0;
    // The fixture's record as stored, for decoding apart from the read; none
    // from a store that keeps its classes decoded (GetClass answers there).
    // An id a store of records does not hold, or a record it refuses, gives
    // one without bytes, which decodes to no class.
    virtual std::optional<StoredClass> GetStoredClass(FixtureId id);
    virtual void Add(IFixtureClass* fixtureClass) = 0;
};

} // namespace lxe
