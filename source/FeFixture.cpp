/*
 * Builds editor fixtures either fresh, with a generated GUID, or from a class. InitNewFixture
 * moves the GUID into the history and emits GUIDChanged.
 */
#include "source/FeFixture.h"

namespace Fe {

Fixture::Fixture(std::string const& owner)
{
    mGuid = sys::ClassId(sys::ClassId::Generate);
    mOwner = owner;
}

Fixture::Fixture(lxe::FixtureClass const& fixtureClass) : FixtureDocument(fixtureClass) {}

void Fixture::InitNewFixture()
{
    mGuidHistory.push_back(mGuid);
    mGuid = sys::ClassId(sys::ClassId::Generate);
    emit GUIDChanged();
}

} // namespace Fe
