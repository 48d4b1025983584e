/*
 * Forwards lookups and additions to one fixture store and makes engine fixtures through the
 * classes it finds. It owns the store only when told to.
 */
#include "KSFixtureLib/FixtureLibrary.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/ClassFacts.h"

#include <algorithm>
#include <ostream>
#include <set>

namespace lxe {

// mOwnedStore holds the store only when it is owned, so the default destructor deletes it then and
// never otherwise.
FixtureLibrary::FixtureLibrary(FixtureStore* store, bool ownsStore)
    : mFixtureStore(store), mOwnedStore(ownsStore ? store : nullptr)
{
    KS_ASSERT(store != nullptr);
}

FixtureLibrary::~FixtureLibrary() = default;

// ---- lookups

COMPtr<IFixtureClass> FixtureLibrary::GetClass(_GUID const& id)
{
    return GetClass(sys::ClassId(id));
}

COMPtr<IFixtureClass> FixtureLibrary::GetClass(sys::ClassId const& id)
{
    return mFixtureStore->GetClass(id);
}

COMPtr<IFixtureClass> FixtureLibrary::GetClass(FixtureId const& id)
{
    return mFixtureStore->GetClass(id);
}

std::optional<StoredClass> FixtureLibrary::GetStoredClass(FixtureId const& id)
{
    return mFixtureStore->GetStoredClass(id);
}

// Absent GUIDs are skipped, so the array can be shorter than the list.
utl::InterfaceArray<IFixtureClass> FixtureLibrary::GetClasses(GuidList const& ids)
{
    utl::InterfaceArray<IFixtureClass> classes;
    for (sys::ClassId const& id : ids) {
        if (const COMPtr<IFixtureClass> found = GetClass(id))
            classes.Add(found.Get());
    }
    return classes;
}

std::vector<FixtureIndexEntry> FixtureLibrary::GetIndex(GuidList const& ids)
{
    // A set makes each entry's test a log-time lookup, and a GUID listed twice still keeps its
    // entries only once.
    const std::set<sys::ClassId> wanted(ids.begin(), ids.end());
    std::vector<FixtureIndexEntry> entries = mFixtureStore->GetIndex();
    // remove_if keeps the order of the entries that stay: every mode's entry of each wanted class.
    entries.erase(std::remove_if(entries.begin(),
                                 entries.end(),
                                 [&](FixtureIndexEntry const& entry) {
                                     return wanted.count(entry.GetRep()->GetClassId()) == 0;
                                 }),
                  entries.end());
    return entries;
}

void FixtureLibrary::Add(IFixtureClass* fixtureClass)
{
    mFixtureStore->Add(fixtureClass);
}

// ---- engine fixtures

COMPtr<IFixture> FixtureLibrary::CreateFixture(IFixtureClass* fixtureClass)
{
    return CreateFixture(fixtureClass, 0);
}

COMPtr<IFixture> FixtureLibrary::CreateFixture(IFixtureClass* fixtureClass, unsigned int mode)
{
    // The fixture stays empty for a null class, and is set only if the class fills it.
    COMPtr<IFixture> fixture;
    if (fixtureClass != nullptr)
        fixtureClass->CreateFixture(mode, fixture.Receive());
    return fixture;
}

COMPtr<IFixture> FixtureLibrary::CreateFixture(sys::ClassId const& id)
{
    return CreateFixture(id, 0);
}

COMPtr<IFixture> FixtureLibrary::CreateFixture(sys::ClassId const& id, unsigned int mode)
{
    return CreateFixture(GetClass(id).Get(), mode);
}

bool FixtureLibrary::CreateFixtures(unsigned int fixtureId, unsigned int count,
                                    utl::InterfaceArray<IFixture>& fixtures)
{
    // The class is looked up once, and each of the count fixtures is made from it in mode 0; on
    // false the array is left as it was.
    const COMPtr<IFixtureClass> fixtureClass = GetClass(FixtureId(fixtureId));
    if (!fixtureClass)
        return false;
    for (unsigned int i = 0; i < count; ++i)
        fixtures.Add(CreateFixture(fixtureClass.Get()).Get());
    return true;
}

utl::InterfaceArray<IFixture> FixtureLibrary::CreateFixtures(unsigned int fixtureId, unsigned int count)
{
    utl::InterfaceArray<IFixture> fixtures;
    // When the class is absent, nothing is appended, so the array returned is empty.
    const bool found = CreateFixtures(fixtureId, count, fixtures);
    KS_ASSERT(found);
    return fixtures;
}

} // namespace lxe
