#pragma once

// An undoable change. The changed flag is a COM boolean: 0 false, -1 true.

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"

inline constexpr _GUID IID_IAction = {
    0xe53aea52, 0x1a0f, 0x47e6, {0xbb, 0x8e, 0xe5, 0xe7, 0x29, 0x19, 0xae, 0xa0}};

struct IAction : IUnknown {
    static const IID& GetIID() { return IID_IAction; }

    // 0 when the action was performed, 1 when it was not.
    virtual HRESULT Do(short* changed) = 0;
    virtual HRESULT Undo(short* changed) = 0;
    virtual HRESULT GetDescription(ICAFString** text) = 0;
    virtual HRESULT GetMemoryUsed(unsigned int* bytes) = 0;
    virtual HRESULT GetDebugDescription(ICAFString** text) = 0;

protected:
    ~IAction() = default;
};
