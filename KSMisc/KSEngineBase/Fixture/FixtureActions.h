#pragma once

// The undoable changes of an engine fixture: its user type and its control
// group. Neither holds a reference on the fixture.

#include "CAF/Client/Actions/CAFAction.h"
#include "KSEngineBase/Fixture/IFixture.h"

#include <functional>

namespace lxe {

class SetFixtureUserTypeAction : public CAF::Action {
public:
    SetFixtureUserTypeAction(IFixture* fixture, IFixture::UserType type);

    bool Do() override;
    bool UnDo() override;

private:
    IFixture* mFixture;
    IFixture::UserType mNewType;
    IFixture::UserType mOldType;
};

// Groups above 4 are refused. The callback, when there is one, runs after
// every change.
class SetFixtureControlGroupAction : public CAF::Action {
public:
    SetFixtureControlGroupAction(IFixture* fixture, unsigned int group, std::function<void()> changed);

    bool Do() override;
    bool UnDo() override;

private:
    void Changed() const;

    IFixture* mFixture;
    unsigned int mNewGroup;
    unsigned int mOldGroup;
    std::function<void()> mChanged;
};

} // namespace lxe
