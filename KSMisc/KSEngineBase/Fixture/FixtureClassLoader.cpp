/*
 * Keeps one process-wide list of fixture class creators behind a mutex, built on first use by
 * GetCreators. AddCreator and RemoveCreator change the list under the lock. GetClass asks each
 * creator in the order it was added, under the same lock, and returns the first class found.
 * SimpleFixtureClassCreator answers by comparing each held class's fixture id with the GUID.
 */
#include "KSEngineBase/Fixture/FixtureClassLoader.h"

#include "sys/ClassId.h"
#include "util/IndirectArray.h"

#include <mutex>

namespace lxe {

namespace {

struct Creators {
    std::mutex mLock;
    utl::IndirectArray<FixtureClassCreator, utl::OwnsLifetimeManager<FixtureClassCreator>> mCreators{
        0, 0, 8, false, true};
};

Creators& GetCreators()
{
    static Creators sCreators;
    return sCreators;
}

} // namespace

COMPtr<IFixtureClass> SimpleFixtureClassCreator::GetClass(_GUID const& id)
{
    for (IFixtureClass* fixtureClass : mClasses) {
        _GUID classId{};
        fixtureClass->GetFixtureId(&classId);
        if (sys::ClassId::UuidCompare(classId, id) == 0)
            return fixtureClass;
    }
    return nullptr;
}

void FixtureClassLoader::AddCreator(FixtureClassCreator* creator)
{
    Creators& creators = GetCreators();
    const std::lock_guard<std::mutex> lock(creators.mLock);
    creators.mCreators.Add(creator);
}

void FixtureClassLoader::RemoveCreator(FixtureClassCreator* creator)
{
    Creators& creators = GetCreators();
    const std::lock_guard<std::mutex> lock(creators.mLock);
    creators.mCreators.Detach(creator);
}

COMPtr<IFixtureClass> FixtureClassLoader::GetClass(_GUID const& id)
{
    Creators& creators = GetCreators();
    const std::lock_guard<std::mutex> lock(creators.mLock);
    // The lock is held while each creator's GetClass runs, so a creator must not add or remove
    // creators from inside GetClass: relocking this std::mutex on the same thread would deadlock.
    for (unsigned int i = 0; i < creators.mCreators.Count(); ++i) {
        COMPtr<IFixtureClass> found = creators.mCreators[i]->GetClass(id);
        if (found.IsValid())
            return found;
    }
    return nullptr;
}

} // namespace lxe
