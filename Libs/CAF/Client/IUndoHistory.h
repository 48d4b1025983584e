#pragma once

// The undo history: executes actions, keeps those that took effect, and undoes
// and redoes them one at a time. The Can... questions answer 0 for yes.

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"

struct IAction;

inline constexpr _GUID IID_IExecutor = {
    0x52618655, 0xFF46, 0x4736, {0xB6, 0xA8, 0x4A, 0x44, 0x5F, 0x55, 0xF5, 0xD7}};
inline constexpr _GUID IID_IUndoHistory = {
    0xDF687812, 0x108E, 0x4F1A, {0xAC, 0x00, 0x91, 0xE8, 0x8A, 0xA6, 0x23, 0xE8}};

struct IExecutor : IUnknown {
    static const IID& GetIID() { return IID_IExecutor; }

    virtual HRESULT Execute(IAction* action) = 0;

protected:
    ~IExecutor() = default;
};

struct IUndoHistory : IExecutor {
    static const IID& GetIID() { return IID_IUndoHistory; }

    virtual HRESULT Undo() = 0;
    virtual HRESULT ReDo() = 0;
    virtual HRESULT CanUnDo() = 0;
    virtual HRESULT CanReDo() = 0;
    virtual HRESULT ClearUndoHistory() = 0;
    virtual HRESULT GetUndoDescription(ICAFString** text) = 0;
    virtual HRESULT GetReDoDescription(ICAFString** text) = 0;
    virtual HRESULT SetIsFirstAction(short first) = 0;

protected:
    ~IUndoHistory() = default;
};
