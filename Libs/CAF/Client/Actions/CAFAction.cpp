#include "CAF/Client/Actions/CAFAction.h"

namespace CAF {

namespace {
constexpr short kChanged = -1;
}

Action::Action(String const& description) : mDescription(description)
{
    CAFObjectDiags::Init();
}

Action::~Action() = default;

HRESULT Action::QueryInterface(const IID& iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IAction) {
        AddRef();
        *out = static_cast<IAction*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG Action::AddRef()
{
    return static_cast<ULONG>(++mRefCount);
}

ULONG Action::Release()
{
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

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
