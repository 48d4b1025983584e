/*
 * Implements the class objects that create binary output and input streams over memory and files.
 * Each creator constructs a stream and passes it to ValidateStream. ValidateStream hands the
 * stream out with one reference, or destroys it when its constructor left it failed. The creators
 * over IStream or storage return E_FAIL and null. File paths arrive as 16-bit units and
 * FileSystemPath turns them into file system paths.
 */
#include "CAF/CAFCore/Persist/BinStreamClasses.h"

#include "CAF/CAFCore/Persist/MemStreams.h"
#include "CAF/CAFCore/Persist/StorageBinStream.h"
#include "CAF/Client/QueryAnswer.h"
#include "CAF/String/StringText.h"

#include <string>

namespace CAFCore {
namespace {

// The file system path of a UTF-16 path. A path made from 8-bit or UTF-8
// bytes by the 8-bit rule (every unit below 0x80 or from 0xFF80) gets those
// bytes back, one per unit; any other text is encoded as UTF-8, so that a
// path such as a QString's reaches the file it names.
std::string FileSystemPath(unsigned short const* path)
{
    const CAF::String text(path);
    // The first unit from 0x80 to 0xFF7F sends the whole path through UTF-8. For example, 0x00E9
    // becomes two UTF-8 bytes, while a unit 0xFFE9 stays in the 8-bit branch.
    for (char16_t const* unit = text.A; *unit; ++unit) {
        if (*unit >= 0x80 && *unit < 0xFF80)
            return CAF::text::EncodeUtf8Replacing(text.A);
    }
    return text.c_str();
}

template <class StreamInterface, class Stream>
HRESULT HandOut(Stream* stream, StreamInterface** out)
{
    // The reference is taken first, so for a stream whose count starts at 0, such as
    // BinOutStreamImpl, Release on failure brings it back to 0 and destroys it. Any state bit, not
    // just badbit, counts as failure. On success the caller owns that single reference.
    stream->AddRef();
    if (stream->rdstate() != 0) {
        stream->Release();
        *out = nullptr;
        return E_FAIL;
    }
    *out = stream;
    return S_OK;
}

template <class StreamInterface>
HRESULT NotProvided(StreamInterface** out)
{
    *out = nullptr;
    return E_FAIL;
}

} // namespace

// ---- output streams

BinOutStreamClass::BinOutStreamClass()
    : CAFClassObjectBase(kBinOutStreamClassId, CAF::String("BinOutStreamClass"))
{
}

HRESULT BinOutStreamClass::QueryInterface(_GUID const& iid, void** out)
{
    return CAF::AnswerQuery<IBinOutStreamClass>(this, iid, out, {&IID_IBinOutStreamClass});
}

HRESULT BinOutStreamClass::ValidateStream(BinOutStreamImpl* stream, IBinOutStream** out)
{
    return HandOut(stream, out);
}

HRESULT BinOutStreamClass::CreateFromIStream(IStream*, IBinOutStream** out)
{
    return NotProvided(out);
}

HRESULT BinOutStreamClass::CreateStreamInStorage(IStorage*, unsigned short const*, IBinOutStream** out)
{
    return NotProvided(out);
}

HRESULT BinOutStreamClass::CreateGrowableMemStream(unsigned int initialSize, IBinOutStream** out)
{
    // The stream is created with no reference; ValidateStream either gives the caller its first
    // one or deletes it.
    return ValidateStream(new CAFBinOutMemStream(initialSize), out);
}

HRESULT BinOutStreamClass::CreateFixedMemStream(void* buffer, unsigned int size, IBinOutStream** out)
{
    return ValidateStream(new CAFBinOutMemStream(buffer, size), out);
}

HRESULT BinOutStreamClass::CreateStreamCounter(IBinOutStream**)
{
    return S_OK;
}

HRESULT BinOutStreamClass::CreateFile(unsigned short const* path, IBinOutStream** out)
{
    // The file is opened for output only; a failed open leaves the stream failed, and
    // ValidateStream destroys it.
    return ValidateStream(new CAFIStreamBinOutStream(FileSystemPath(path).c_str(), std::ios_base::out), out);
}

// ---- input streams

BinInStreamClass::BinInStreamClass()
    : CAFClassObjectBase(kBinInStreamClassId, CAF::String("BinInStreamClass"))
{
}

HRESULT BinInStreamClass::QueryInterface(_GUID const& iid, void** out)
{
    return CAF::AnswerQuery<IBinInStreamClass>(this, iid, out, {&IID_IBinInStreamClass});
}

HRESULT BinInStreamClass::ValidateStream(BinInStreamImpl* stream, IBinInStream** out)
{
    return HandOut(stream, out);
}

HRESULT BinInStreamClass::CreateFromIStream(IStream*, IBinInStream** out)
{
    return NotProvided(out);
}

HRESULT BinInStreamClass::CreateFromStreamInStorage(IObjectMap*, IStorage*, unsigned short const*,
                                                    IBinInStream** out)
{
    return NotProvided(out);
}

HRESULT BinInStreamClass::CreateMemStream(void* data, unsigned int size, IBinInStream** out)
{
    return ValidateStream(new CAFBinInMemStream(data, size), out);
}

HRESULT BinInStreamClass::CreateFromFile(IObjectMap* map, unsigned short const* path, IBinInStream** out)
{
    auto* stream = new CAFIStreamBinInStream(FileSystemPath(path).c_str(), std::ios_base::in);
    // The map is set before validation, so it is also given to a stream that failed to open and is
    // then destroyed.
    stream->SetObjectMap(map);
    return ValidateStream(stream, out);
}

} // namespace CAFCore
