#pragma once

#include "CAF/CAFCore/Persist/BinInStreamImpl.h"
#include "CAF/CAFCore/Persist/BinOutStreamImpl.h"
#include "CAF/CAFCore/Persist/MemStreamBuf.h"
#include "CAF/CAFCore/Stream/IBinStreamBuffer.h"
#include "CAF/Client/CAFObjectDiags.h"
#include "MacWin/atl/CComObjectRootEx.h"

namespace CAFCore {

// A binary output stream into memory. It owns its buffer and deletes itself
// with its last reference, which writes its maps; GetBuffer gives the bytes
// written so far (without the maps).
class CAFBinOutMemStream : public BinOutStreamImpl,
                           public IBinStreamBuffer,
                           public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>,
                           public CAFObjectDiags {
public:
    // A growable buffer whose first allocation holds initialSize bytes.
    explicit CAFBinOutMemStream(unsigned int initialSize);
    // The caller's buffer of fixed size.
    CAFBinOutMemStream(void* buffer, unsigned int size);

    HRESULT QueryInterface(_GUID const& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetBuffer(void** data, unsigned int* size) override;
};

// A binary input stream over the caller's bytes, read in place.
class CAFBinInMemStream : public BinInStreamImpl,
                          public IBinStreamBuffer,
                          public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>,
                          public CAFObjectDiags {
public:
    CAFBinInMemStream(void const* data, unsigned int size);

    HRESULT QueryInterface(_GUID const& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // The bytes and the input position.
    HRESULT GetBuffer(void** data, unsigned int* size) override;
};

} // namespace CAFCore
