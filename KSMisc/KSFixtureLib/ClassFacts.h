#pragma once

// The identity texts of a fixture class as the library reads them through its
// interface.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/IFixtureClass.h"
#include "sys/ClassId.h"

namespace lxe {

inline CAF::String LightNameOf(IFixtureClass* fixtureClass)
{
    ICAFString* handed = nullptr;
    fixtureClass->GetLightName(&handed);
    return CAF::AdoptString(handed);
}

inline CAF::String ManufacturerOf(IFixtureClass* fixtureClass)
{
    ICAFString* handed = nullptr;
    fixtureClass->GetManufacturer(&handed);
    return CAF::AdoptString(handed);
}

inline sys::ClassId ClassIdOf(IFixtureClass const* fixtureClass)
{
    _GUID guid{};
    fixtureClass->GetFixtureId(&guid);
    return sys::ClassId(guid);
}

} // namespace lxe
