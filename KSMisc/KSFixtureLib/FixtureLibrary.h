#pragma once

// lxe::FixtureLibrary: the facade over one fixture store: lookups by GUID and
// id, classes and index entries of a GUID list, engine fixtures made from
// classes, and the file operations (JSON exports, .ksfix exports, reading a
// class from a JSON file, a report of names). It deletes its store only when
// it was given ownership.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/FixtureClassLoader.h"
#include "KSEngineBase/Fixture/IFixture.h"
#include "KSFixtureLib/FixtureStore.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

namespace lxe {

class FixtureLibrary : public FixtureClassCreator {
public:
    // Every export writes .ksfix files, whichever is asked for.
    enum FixtureFileFormat : unsigned int { kFileFormatKsfix = 0, kFileFormatJson = 1 };

    // The store must not be null.
    FixtureLibrary(FixtureStore* store, bool ownsStore);
    FixtureLibrary(FixtureLibrary const&) = delete;
    FixtureLibrary& operator=(FixtureLibrary const&) = delete;
    ~FixtureLibrary() override;

    // ---- lookups; null or skipped when absent
    COMPtr<IFixtureClass> GetClass(_GUID const& id) override;
    COMPtr<IFixtureClass> GetClass(sys::ClassId const& id);
    COMPtr<IFixtureClass> GetClass(FixtureId const& id);
    // See FixtureStore::GetStoredClass.
    std::optional<StoredClass> GetStoredClass(FixtureId const& id);
    // In list order, one reference per class.
    utl::InterfaceArray<IFixtureClass> GetClasses(GuidList const& ids);
    // The store's index reduced to the listed GUIDs, in index order.
    std::vector<FixtureIndexEntry> GetIndex(GuidList const& ids);
    void Add(IFixtureClass* fixtureClass);

    // ---- engine fixtures
    COMPtr<IFixture> CreateFixture(IFixtureClass* fixtureClass);
    COMPtr<IFixture> CreateFixture(IFixtureClass* fixtureClass, unsigned int mode);
    COMPtr<IFixture> CreateFixture(sys::ClassId const& id);
    COMPtr<IFixture> CreateFixture(sys::ClassId const& id, unsigned int mode);
    // Appends count fixtures of mode 0 of the class; false when the store has no such class.
    bool CreateFixtures(unsigned int fixtureId, unsigned int count, utl::InterfaceArray<IFixture>& fixtures);
    // The class must exist.
    utl::InterfaceArray<IFixture> CreateFixtures(unsigned int fixtureId, unsigned int count);

    // ---- files; each file is replaced in one step
    // The JSON of the class of every index entry, one after another; false
    // when the file could not be written.
    bool ExportFixtureLibraryAsJson(CAF::String const& path);
    // "Fixture-<i>.txt" in the folder for the i-th index entry; false when a
    // file could not be written.
    bool ExportFixturesLibraryAsJsonFiles(CAF::String const& folder);
    // A new class from a JSON file opened read-only; null when it cannot be
    // read. Text the fixture model refuses throws as the model does.
    static COMPtr<IFixtureClass> ReadFixtureClassFromFile(CAF::String const& path);
    // "<name>.ksfix" in the folder per class, or "<{GUID}>.ksfix" when the name
    // is no clean file name, is taken by an earlier class of the call, or cannot
    // be written. Returns the GUIDs that were not exported: those the store
    // lacks and those whose files could not be written.
    std::vector<sys::ClassId> ExportFixtures(std::vector<sys::ClassId> const& ids, CAF::String const& folder,
                                             FixtureFileFormat format);
    // Per GUID a line: its text, the class's name (8-bit), CR LF; no name for
    // a GUID the store lacks.
    void ReportFixtureNames(GuidList const& ids, std::ostream& os);

    // The store every operation reads; never null.
    FixtureStore* const mFixtureStore;

private:
    std::unique_ptr<FixtureStore> mOwnedStore;
};

} // namespace lxe
