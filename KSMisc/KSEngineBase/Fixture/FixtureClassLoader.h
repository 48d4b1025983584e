#pragma once

// Where a fixture class is found again by its GUID: the loader asks its
// creators in the order they were added. Nothing in this program adds one yet,
// so the loader finds nothing. The creators list has its own lock: engine
// fixtures may look their class up on any thread.

#include "KSEngineBase/Fixture/IFixtureClass.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

namespace lxe {

// A source of fixture classes.
class FixtureClassCreator {
public:
    virtual ~FixtureClassCreator() = default;
    // Null when it has none with that GUID.
    virtual COMPtr<IFixtureClass> GetClass(_GUID const& id) = 0;
};

// A creator over a list of classes, one reference held on each.
class SimpleFixtureClassCreator : public FixtureClassCreator {
public:
    void Add(IFixtureClass* fixtureClass) { mClasses.Add(fixtureClass); }
    // The first class whose fixture id is the GUID.
    COMPtr<IFixtureClass> GetClass(_GUID const& id) override;

private:
    utl::InterfaceArray<IFixtureClass> mClasses;
};

class FixtureClassLoader {
public:
    // The caller keeps the creator alive until it removes it.
    static void AddCreator(FixtureClassCreator* creator);
    static void RemoveCreator(FixtureClassCreator* creator);
    // The first class a creator has, else null.
    static COMPtr<IFixtureClass> GetClass(_GUID const& id);
};

} // namespace lxe
