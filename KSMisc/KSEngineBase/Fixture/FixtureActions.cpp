/*
 * Implements the two fixture undo actions. Each records the fixture's current value when it is
 * built; Do sets the new value and UnDo puts the recorded one back.
 */
#include "KSEngineBase/Fixture/FixtureActions.h"

#include <utility>

namespace lxe {

namespace {
constexpr unsigned int kMaxControlGroup = 4;
}

SetFixtureUserTypeAction::SetFixtureUserTypeAction(IFixture* fixture, IFixture::UserType type)
    : CAF::Action(CAF::String("Set Fixture Type")), mFixture(fixture), mNewType(type),
      mOldType(fixture->GetUserType())
{
}

bool SetFixtureUserTypeAction::Do()
{
    mFixture->SetUserType(mNewType);
    return true;
}

bool SetFixtureUserTypeAction::UnDo()
{
    mFixture->SetUserType(mOldType);
    return true;
}

SetFixtureControlGroupAction::SetFixtureControlGroupAction(IFixture* fixture, unsigned int group,
                                                           std::function<void()> changed)
    : CAF::Action(CAF::String("Set Control Group")), mFixture(fixture), mNewGroup(group),
      mOldGroup(fixture->GetControlGroup()), mChanged(std::move(changed))
{
}

bool SetFixtureControlGroupAction::Do()
{
    // A group above 4 makes Do fail without changing the fixture or calling back.
    if (mNewGroup > kMaxControlGroup)
        return false;
    mFixture->SetControlGroup(mNewGroup);
    Changed();
    return true;
}

bool SetFixtureControlGroupAction::UnDo()
{
    // UnDo does not check the old group and always succeeds, calling back after the change.
    mFixture->SetControlGroup(mOldGroup);
    Changed();
    return true;
}

// A caller without a callback gets the change alone.
void SetFixtureControlGroupAction::Changed() const
{
    if (mChanged)
        mChanged();
}

} // namespace lxe
