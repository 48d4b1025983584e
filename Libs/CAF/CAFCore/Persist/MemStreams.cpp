#include "CAF/CAFCore/Persist/MemStreams.h"

#include "CAF/CAFCore/Persist/CountedObject.h"

namespace CAFCore {
namespace {

// The answer of a stream that also offers its buffer.
template <class Stream, class StreamInterface>
HRESULT QueryMemStream(Stream* stream, _GUID const& iid, void** out)
{
    if (iid == IID_IUnknown || iid == StreamInterface::GetIID())
        *out = static_cast<StreamInterface*>(stream);
    else if (iid == IID_IBinStreamBuffer)
        *out = static_cast<IBinStreamBuffer*>(stream);
    else
        *out = nullptr;
    if (!*out)
        return E_NOINTERFACE;
    stream->AddRef();
    return S_OK;
}

} // namespace

CAFBinOutMemStream::CAFBinOutMemStream(unsigned int initialSize)
    : BinOutStreamImpl(new MemOutBuf(initialSize), true, false)
{
    Init();
}

CAFBinOutMemStream::CAFBinOutMemStream(void* buffer, unsigned int size)
    : BinOutStreamImpl(new MemOutBuf(buffer, size), true, false)
{
    Init();
}

HRESULT CAFBinOutMemStream::QueryInterface(_GUID const& iid, void** out)
{
    return QueryMemStream<CAFBinOutMemStream, IBinOutStream>(this, iid, out);
}

ULONG CAFBinOutMemStream::AddRef() { return CountedAddRef(this); }

ULONG CAFBinOutMemStream::Release() { return CountedRelease(this); }

HRESULT CAFBinOutMemStream::GetBuffer(void** data, unsigned int* size)
{
    auto* buffer = static_cast<MemOutBuf*>(rdbuf());
    *data = buffer->Data();
    *size = static_cast<unsigned int>(buffer->Position());
    return S_OK;
}

CAFBinInMemStream::CAFBinInMemStream(void const* data, unsigned int size)
    : BinInStreamImpl(new MemInBuf(data, size), true)
{
    Init();
}

HRESULT CAFBinInMemStream::QueryInterface(_GUID const& iid, void** out)
{
    return QueryMemStream<CAFBinInMemStream, IBinInStream>(this, iid, out);
}

ULONG CAFBinInMemStream::AddRef() { return CountedAddRef(this); }

ULONG CAFBinInMemStream::Release() { return CountedRelease(this); }

HRESULT CAFBinInMemStream::GetBuffer(void** data, unsigned int* size)
{
    auto* buffer = static_cast<MemInBuf*>(rdbuf());
    *data = const_cast<char*>(buffer->Data());
    *size = static_cast<unsigned int>(buffer->Position());
    return S_OK;
}

} // namespace CAFCore
