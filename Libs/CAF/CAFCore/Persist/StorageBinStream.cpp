#include "CAF/CAFCore/Persist/StorageBinStream.h"

#include "CAF/CAFCore/Persist/CountedObject.h"

#include <memory>

namespace CAFCore {
namespace {

constexpr int kIn = std::ios_base::in;
constexpr int kOut = std::ios_base::out;
constexpr int kAte = std::ios_base::ate;
constexpr int kApp = std::ios_base::app;
constexpr int kBinary = std::ios_base::binary;

// The answer of a file stream: IUnknown and its stream interface.
template <class StreamInterface>
HRESULT QueryFileStream(StreamInterface* stream, _GUID const& iid, void** out)
{
    if (iid != IID_IUnknown && iid != StreamInterface::GetIID()) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    *out = stream;
    stream->AddRef();
    return S_OK;
}

} // namespace

std::filebuf* CreateOpenFileStreamBuf(char const* path, int mode)
{
    auto buffer = std::make_unique<std::filebuf>();
    if (!buffer->open(path, static_cast<std::ios_base::openmode>(mode)))
        return nullptr;
    return buffer.release();
}

int StorageBinOutStream::GetOpenFlags(int mode)
{
    const int kept = mode & ~(kOut | kAte);
    return (mode & (kAte | kApp)) ? kept | kIn | kOut | kBinary : kept | kOut | kBinary;
}

StorageBinOutStream::StorageBinOutStream(char const* path, int mode)
    : BinOutStreamImpl(CreateOpenFileStreamBuf(path, GetOpenFlags(mode)), true, (mode & kAte) != 0)
{
}

StorageBinInStream::StorageBinInStream(char const* path, int mode)
    : BinInStreamImpl(CreateOpenFileStreamBuf(path, mode | kIn | kBinary), true)
{
}

CAFIStreamBinOutStream::CAFIStreamBinOutStream(char const* path, int mode) : StorageBinOutStream(path, mode)
{
    Init();
}

HRESULT CAFIStreamBinOutStream::QueryInterface(_GUID const& iid, void** out)
{
    return QueryFileStream<IBinOutStream>(this, iid, out);
}

ULONG CAFIStreamBinOutStream::AddRef() { return CountedAddRef(this); }

ULONG CAFIStreamBinOutStream::Release() { return CountedRelease(this); }

CAFIStreamBinInStream::CAFIStreamBinInStream(char const* path, int mode) : StorageBinInStream(path, mode)
{
    Init();
}

HRESULT CAFIStreamBinInStream::QueryInterface(_GUID const& iid, void** out)
{
    return QueryFileStream<IBinInStream>(this, iid, out);
}

ULONG CAFIStreamBinInStream::AddRef() { return CountedAddRef(this); }

ULONG CAFIStreamBinInStream::Release() { return CountedRelease(this); }

} // namespace CAFCore
