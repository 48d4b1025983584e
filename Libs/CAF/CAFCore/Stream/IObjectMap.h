#pragma once

#include "Base/ComBase.h"

struct IPersistObject2;

inline constexpr _GUID IID_IObjectMap = {
    0x07625d54, 0xd8dd, 0x4fe2, {0xa2, 0x6b, 0xa8, 0x4b, 0x83, 0x5c, 0x5c, 0xdf}};

// The persistent ids of an input stream: id -> object read under it.
struct IObjectMap : IUnknown {
    static const IID& GetIID() { return IID_IObjectMap; }

    // E_FAIL when the id is taken; the object may be null.
    virtual HRESULT MapObject(unsigned int id, IPersistObject2* object) = 0;
    // E_FAIL when the id is unknown; else the object with one reference.
    virtual HRESULT GetObject(unsigned int id, IPersistObject2** object) = 0;
    virtual HRESULT Flush() = 0;

protected:
    ~IObjectMap() = default;
};
