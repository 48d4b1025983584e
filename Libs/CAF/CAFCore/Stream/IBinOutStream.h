/*
 * Declares the writing half of the framework's binary stream as a COM-style interface, the
 * counterpart of IBinInStream. Primitives, raw bytes, ids, strings and persistable objects go in,
 * and each call's HRESULT reports the stream's state. Unlike the reader, it can also move its
 * position with SeekPos.
 */
#pragma once

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"

inline constexpr _GUID IID_IBinOutStream = {
    0x9f9e7642, 0x3a5a, 0x4b26, {0x9c, 0xf1, 0x10, 0x8c, 0x1c, 0x79, 0x0f, 0x9a}};

// The framework's little-endian binary output stream. Every operation returns
// E_FAIL once the stream has failed; values written after that are lost.
struct IBinOutStream : IUnknown {
    static const IID& GetIID() { return IID_IBinOutStream; }

    virtual HRESULT StreamState() = 0;
    virtual HRESULT TellPos(unsigned int* pos) = 0;
    virtual HRESULT SeekPos(unsigned int pos) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT WriteByte(unsigned char value) = 0;
    virtual HRESULT WriteWord16(unsigned short value) = 0;
    virtual HRESULT WriteWord32(unsigned int value) = 0;
    virtual HRESULT WriteWord64(unsigned long long value) = 0;
    virtual HRESULT WriteFloat(float value) = 0;
    virtual HRESULT WriteDouble(double value) = 0;
    virtual HRESULT WriteBytes(void const* data, unsigned int count) = 0;
    virtual HRESULT WriteDynId(unsigned short id) = 0;
    virtual HRESULT WriteCAFId(unsigned int id) = 0;
    virtual HRESULT WriteObject(IPersistObject* object) = 0;
    virtual HRESULT WriteSharedObject(IPersistObject* object) = 0;
    // Takes any IUnknown, where WriteObject already needs an IPersistObject.
    virtual HRESULT QueryWriteObject(IUnknown* object) = 0;
    virtual HRESULT QueryWriteSharedObject(IUnknown* object) = 0;
    virtual HRESULT WriteADIString(ICAFString* text) = 0;
    virtual HRESULT WriteObjectEx(IUnknown* object) = 0;
    virtual HRESULT WriteObjectRef(IUnknown* object) = 0;

protected:
    // As in the reader, deletion goes through Release rather than through this pointer.
    ~IBinOutStream() = default;
};
