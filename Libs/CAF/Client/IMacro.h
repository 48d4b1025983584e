#pragma once

// Macros of a root document, as the host supplies them: each has a name, a
// menu text, a bitmap and an accelerator word, and is played as a block of
// messages. The framework makes only the termination condition of a block.

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"

#include <cstdint>

inline constexpr _GUID IID_IMacro = {
    0x633a4a81, 0xa276, 0x4d34, {0xa8, 0xdd, 0x72, 0xdf, 0x82, 0x36, 0x52, 0x9d}};
inline constexpr _GUID IID_IMacroBlockTerminationCondition = {
    0x39dc82de, 0x867b, 0x4021, {0xad, 0xa5, 0xef, 0x46, 0x47, 0x8a, 0x54, 0x14}};

struct IMacro : IUnknown {
    static const IID& GetIID() { return IID_IMacro; }

    virtual HRESULT GetName(ICAFString** name) = 0;
    virtual HRESULT GetMenuText(ICAFString** text) = 0;
    virtual HRESULT GetBitmap(void** bitmap) = 0;
    // (code << 16) | modifiers.
    virtual HRESULT GetAccelerator(std::uint32_t* packedKey) = 0;

protected:
    ~IMacro() = default;
};

using TerminationConditionFlags = std::uint32_t;

struct IMacroBlockTerminationCondition : IUnknown {
    static const IID& GetIID() { return IID_IMacroBlockTerminationCondition; }

    virtual HRESULT Continue(TerminationConditionFlags flags, short* go) = 0;

protected:
    ~IMacroBlockTerminationCondition() = default;
};
