#pragma once

#include "Base/ComBase.h"

inline constexpr _GUID IID_IBinStreamBuffer = {
    0x0aa712a1, 0x2770, 0x4230, {0xbd, 0x36, 0x6b, 0xf4, 0xaa, 0x34, 0x59, 0x79}};

// The bytes of a memory stream: their start and the stream's position.
struct IBinStreamBuffer : IUnknown {
    static const IID& GetIID() { return IID_IBinStreamBuffer; }

    virtual HRESULT GetBuffer(void** data, unsigned int* size) = 0;

protected:
    ~IBinStreamBuffer() = default;
};
