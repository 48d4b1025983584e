/*
 * Declares the reading half of the framework's binary stream as a COM-style interface. Primitive
 * values, raw bytes, ids, strings and persisted objects each come back through an out pointer, and
 * the HRESULT reports the stream's state. Objects are rebuilt from records that
 * IPersistObject::Write produced through IBinOutStream. GetObjectMap exposes the stream's map from
 * persistent ids to the objects read under them.
 */
#pragma once

#include "Base/ComBase.h"
#include "CAF/CAFCore/Stream/StreamForward.h"

inline constexpr _GUID IID_IBinInStream = {
    0x4016c799, 0xa8fc, 0x450e, {0xae, 0xc9, 0x20, 0xdf, 0x3f, 0x55, 0x44, 0x7d}};

// The framework's little-endian binary input stream. After the first short read
// the stream stays failed: every operation returns E_FAIL and values read as 0.
struct IBinInStream : IUnknown {
    // Lets templated query helpers take the interface id from the type instead of naming the
    // constant.
    static const IID& GetIID() { return IID_IBinInStream; }

    virtual HRESULT StreamState() = 0;
    virtual HRESULT TellPos(unsigned int* pos) const = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT ReadByte(unsigned char* value) = 0;
    virtual HRESULT ReadWord16(unsigned short* value) = 0;
    virtual HRESULT ReadWord32(unsigned int* value) = 0;
    virtual HRESULT ReadWord64(unsigned long long* value) = 0;
    virtual HRESULT ReadFloat(float* value) = 0;
    virtual HRESULT ReadDouble(double* value) = 0;
    virtual HRESULT ReadBytes(void* data, unsigned int count) = 0;
    virtual HRESULT ReadDynId(unsigned short* id) = 0;
    virtual HRESULT ReadCAFId(unsigned int* id) = 0;
    virtual HRESULT ReadObject(IUnknown** object) = 0;
    virtual HRESULT ReadObjectAndQuery(_GUID const& iid, void** object) = 0;
    virtual HRESULT ReadSharedObject(IUnknown** object) = 0;
    virtual HRESULT ReadSharedObjectAndQuery(_GUID const& iid, void** object) = 0;
    virtual HRESULT ReadADIString(ICAFString** text) = 0;
    virtual HRESULT ReadObjectEx(_GUID const& iid, void** object) = 0;
    virtual HRESULT ReadObjectRef(_GUID const& iid, void** object) = 0;
    virtual HRESULT GetVersion(unsigned long* version) const = 0;
    virtual IObjectMap* GetObjectMap() = 0;

protected:
    // Protected and non-virtual, so no caller can delete through this interface; lifetime goes
    // through Release.
    ~IBinInStream() = default;
};
