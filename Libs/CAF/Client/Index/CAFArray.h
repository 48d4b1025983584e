#pragma once

// The document framework's indexes of objects, as far as their clients use
// them yet: the item count and items, and the observers an index tells of
// every change of its contents.

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"

inline constexpr _GUID IID_IArray = {0x95188C18, 0x5D3D, 0x4EBB, {0x8D, 0x90, 0x13, 0x8A, 0x9E, 0x69, 0xB8, 0xBA}};
inline constexpr _GUID IID_IIndex = {0xE90A0B60, 0xA147, 0x4C2D, {0xA3, 0xB6, 0x82, 0xB6, 0xD7, 0x40, 0x91, 0x48}};
inline constexpr _GUID IID_IIndexObserver = {0x2C23E2BB, 0xEDE2, 0x4963, {0x8A, 0xE1, 0x7A, 0xAE, 0x9A, 0xFD, 0x3A, 0x1B}};
inline constexpr _GUID IID_INameableObject = {0x4147871B, 0x595B, 0x4824, {0x92, 0x85, 0x82, 0x06, 0x6B, 0xDC, 0x22, 0xC1}};

struct IIndex;

struct IArray : IUnknown {
    static const IID& GetIID() { return IID_IArray; }

    virtual HRESULT GetCount(unsigned int* count) = 0;
    // The item with one reference.
    virtual HRESULT GetItem(unsigned int position, IUnknown** out) = 0;

protected:
    ~IArray() = default;
};

struct IIndexObserver : IUnknown {
    static const IID& GetIID() { return IID_IIndexObserver; }

    virtual HRESULT OnAddItem(IIndex* index, unsigned int position, IUnknown* item) = 0;
    virtual HRESULT OnDelItem(IIndex* index, unsigned int position, IUnknown* item) = 0;
    virtual HRESULT OnRevert(IIndex* index) = 0;
    virtual HRESULT OnItemInvalid(IIndex* index, unsigned int position, unsigned int hint) = 0;

protected:
    ~IIndexObserver() = default;
};

struct IIndex : IArray {
    static const IID& GetIID() { return IID_IIndex; }

    virtual HRESULT AttachIndexObserver(IIndexObserver* observer) = 0;
    virtual HRESULT DetachIndexObserver(IIndexObserver* observer) = 0;

protected:
    ~IIndex() = default;
};

// An object with a name.
struct INameableObject : IUnknown {
    static const IID& GetIID() { return IID_INameableObject; }

    // The caller does not own the name.
    virtual ICAFString* GetName() = 0;

protected:
    ~INameableObject() = default;
};
