/*
 * Builds the memory-backed binary streams on the stream implementations. Each hands its base a
 * fresh memory stream buffer and calls Init once the base exists. Reference counting goes through
 * the counted-object helpers, and the buffer's bytes are reachable through IBinStreamBuffer.
 */
#include "CAF/CAFCore/Persist/MemStreams.h"

#include "CAF/CAFCore/Persist/CountedObject.h"
#include "CAF/Client/QueryAnswer.h"

namespace CAFCore {
namespace {

// The stream's own face for IUnknown and its stream interface; its buffer for IBinStreamBuffer.
template <class StreamInterface, class Stream>
HRESULT QueryMemStream(Stream* stream, _GUID const& iid, void** out)
{
    // IBinStreamBuffer is checked before the generic query, since the interface list given below
    // does not name it.
    if (iid == IID_IBinStreamBuffer)
        return CAF::HandOut<IBinStreamBuffer>(stream, true, out);
    return CAF::AnswerQuery<StreamInterface>(stream, iid, out, {&StreamInterface::GetIID()});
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
    return QueryMemStream<IBinOutStream>(this, iid, out);
}

ULONG CAFBinOutMemStream::AddRef()
{
    return CountedAddRef(this);
}

ULONG CAFBinOutMemStream::Release()
{
    return CountedRelease(this);
}

HRESULT CAFBinOutMemStream::GetBuffer(void** data, unsigned int* size)
{
    // rdbuf is the MemOutBuf given to the base in the constructor. The size is the current put
    // position, so after a seek back it is smaller than what was written.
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
    return QueryMemStream<IBinInStream>(this, iid, out);
}

ULONG CAFBinInMemStream::AddRef()
{
    return CountedAddRef(this);
}

ULONG CAFBinInMemStream::Release()
{
    return CountedRelease(this);
}

HRESULT CAFBinInMemStream::GetBuffer(void** data, unsigned int* size)
{
    // For input the size is how far reading has got, not the length of the data.
    auto* buffer = static_cast<MemInBuf*>(rdbuf());
    *data = const_cast<char*>(buffer->Data());
    *size = static_cast<unsigned int>(buffer->Position());
    return S_OK;
}

} // namespace CAFCore
