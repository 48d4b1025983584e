/*
 * Implements IAction for CAF::Action by running the subclass's Do and UnDo and handing out its
 * descriptions.
 */
#include "CAF/Client/Actions/CAFAction.h"

namespace CAF {

namespace {
// Any nonzero value makes Executor refresh the views after Do or Undo.
constexpr short kChanged = -1;
}

Action::Action(String const& description) : mDescription(description)
{
}

Action::~Action() = default;

HRESULT Action::Do(short* changed)
{
    const bool done = Do();
    *changed = kChanged;
    return done ? S_OK : S_FALSE;
}

HRESULT Action::Undo(short* changed)
{
    UnDo();
    *changed = kChanged;
    return S_FALSE;
}

HRESULT Action::GetDescription(ICAFString** out)
{
    mDescription.GetADIStringI(out);
    return S_OK;
}

HRESULT Action::GetMemoryUsed(unsigned int* bytes)
{
    *bytes = 0;
    return S_OK;
}

HRESULT Action::GetDebugDescription(ICAFString** out)
{
    mDebugDescription.GetADIStringI(out);
    return S_OK;
}

} // namespace CAF
