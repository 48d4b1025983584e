#pragma once

#include "Base/ComBase.h"

struct IBinInStream;
struct IBinOutStream;

inline constexpr _GUID IID_IPersistObject = {
    0x397b7f3c, 0x06c2, 0x4631, {0xba, 0x17, 0xf8, 0x55, 0x70, 0x0c, 0xd7, 0x10}};
inline constexpr _GUID IID_IPersistObject2 = {
    0x4b6f8232, 0x8c25, 0x4955, {0x83, 0x59, 0x94, 0x62, 0x96, 0xca, 0x91, 0xf1}};

// An object that writes itself into a binary stream as one record and is
// recreated from it through its class id (GetObjId) and the object factory.
struct IPersistObject : IUnknown {
    static const IID& GetIID() { return IID_IPersistObject; }

    virtual HRESULT Read(IBinInStream* stream) = 0;
    virtual HRESULT Write(IBinOutStream* stream) const = 0;
    virtual HRESULT GetObjId(unsigned int* classId) const = 0;

protected:
    ~IPersistObject() = default;
};

// A persistable object that also has a persistent id, under which a stream's
// object map finds it again (WriteObjectEx, WriteObjectRef).
struct IPersistObject2 : IPersistObject {
    static const IID& GetIID() { return IID_IPersistObject2; }

    virtual HRESULT GetPersistentId(unsigned int* id) const = 0;

protected:
    ~IPersistObject2() = default;
};
