#pragma once

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"

struct tagVARIANT;

inline constexpr _GUID IID_IAutoADIString = {
    0x5805f347, 0xa109, 0x4be8, {0xa5, 0x8f, 0x21, 0x60, 0x26, 0x16, 0xc0, 0x5c}};

namespace CAF {

// What IsStringRep answers for the framework's own implementation,
// CAF::StringRep, which a CAF::String adopts without copying.
inline constexpr int kStringRepKind = 3;

// The framework's string interface: how a string crosses an interface. The
// framework's own implementation answers IsStringRep with kStringRepKind.
struct IADIString : IUnknown {
    virtual HRESULT SetBStr(unsigned short* text) = 0;
    virtual HRESULT GetBStr(unsigned short** text) = 0;
    virtual HRESULT IsEmpty(short* empty) = 0;
    virtual HRESULT GetLength(long* length) = 0;
    virtual HRESULT IsEqual(ICAFString const* other, short* equal) = 0;
    virtual HRESULT IsShared(short* shared) = 0;
    virtual int IsStringRep() = 0;
    // bufferSize is in bytes.
    virtual HRESULT CopyBytesFromFirstChar(long bufferSize, unsigned short* buffer) = 0;
    virtual HRESULT LengthAndCharSize(long* length, long* charSize) = 0;
    virtual HRESULT GetCapacity(long* capacity) = 0;
    virtual HRESULT CreateNewString(long length, ICAFString** out) = 0;
    virtual HRESULT Reserved1() = 0;
    virtual HRESULT SetVariant(tagVARIANT* variant) const = 0;
    virtual long Length() const = 0;
    virtual void Delete() = 0;
    virtual char16_t const* utf16() const = 0;
    virtual long Reserved2() = 0;
    virtual ~IADIString() = default;
};

} // namespace CAF
