/*
 * Opens file-backed binary streams over std::filebuf. The caller's mode is turned into open flags,
 * the opened buffer goes to the stream implementation, and the CAF classes add Init and reference
 * counting on top.
 */
#include "CAF/CAFCore/Persist/StorageBinStream.h"

#include "CAF/CAFCore/Persist/CountedObject.h"
#include "CAF/Client/QueryAnswer.h"

#include <memory>

namespace CAFCore {
namespace {

constexpr int kIn = std::ios_base::in;
constexpr int kOut = std::ios_base::out;
constexpr int kAte = std::ios_base::ate;
constexpr int kApp = std::ios_base::app;
constexpr int kBinary = std::ios_base::binary;

} // namespace

std::filebuf* CreateOpenFileStreamBuf(char const* path, int mode)
{
    auto buffer = std::make_unique<std::filebuf>();
    if (!buffer->open(path, static_cast<std::ios_base::openmode>(mode)))
        return nullptr;
    // A failed open returns null and deletes the buffer; otherwise the caller takes ownership.
    return buffer.release();
}

int StorageBinOutStream::GetOpenFlags(int mode)
{
    const int kept = mode & ~(kOut | kAte);
    // With ate or app the file is opened for reading too, which opens an existing file without
    // truncating it; e.g. out|ate becomes in|out|binary. Otherwise out|binary creates or
    // truncates.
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
    // The query lists only IID_IBinOutStream, without the IBinStreamBuffer branch the memory
    // streams have.
    return CAF::AnswerQuery<IBinOutStream>(this, iid, out, {&IID_IBinOutStream});
}

ULONG CAFIStreamBinOutStream::AddRef()
{
    return CountedAddRef(this);
}

ULONG CAFIStreamBinOutStream::Release()
{
    return CountedRelease(this);
}

CAFIStreamBinInStream::CAFIStreamBinInStream(char const* path, int mode) : StorageBinInStream(path, mode)
{
    Init();
}

HRESULT CAFIStreamBinInStream::QueryInterface(_GUID const& iid, void** out)
{
    return CAF::AnswerQuery<IBinInStream>(this, iid, out, {&IID_IBinInStream});
}

ULONG CAFIStreamBinInStream::AddRef()
{
    return CountedAddRef(this);
}

ULONG CAFIStreamBinInStream::Release()
{
    return CountedRelease(this);
}

} // namespace CAFCore
