#include "CAF/CAFCore/Stream/BinIStream.h"

#include <algorithm>
#include <cstring>

namespace CAFCore {
namespace {

// Counts read from a stream are not trusted: long runs are read piece by piece,
// so memory follows the bytes actually there, not the count.
constexpr std::size_t kReadChunk = 64 * 1024;

} // namespace

BinIStream::BinIStream(std::streambuf* buffer, bool ownsBuffer) : BinStream(buffer, ownsBuffer)
{
}

void BinIStream::readVersion()
{
    if (!good()) {
        mVersion = 0;
        return;
    }
    const unsigned int word = readWord32();
    if (good() && (word & 0xFF00FFFFu) == 0x5500AAAAu) {
        mVersion = (word >> 16) & 0xFFu;
        return;
    }
    // Written before version words existed: the four bytes are data.
    mVersion = 1;
    seekg(-4, std::ios_base::cur);
}

unsigned char BinIStream::readByte()
{
    if (!good())
        return 0;
    const int c = rdbuf()->sbumpc();
    if (c == std::streambuf::traits_type::eof()) {
        setstate(failbit);
        return 255;
    }
    return static_cast<unsigned char>(c);
}

unsigned long long BinIStream::readLittleEndian(unsigned width)
{
    unsigned char bytes[8];
    readBytes(bytes, width);
    if (!good())
        return 0;
    unsigned long long value = 0;
    for (unsigned i = width; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

unsigned short BinIStream::readWord16()
{
    return static_cast<unsigned short>(readLittleEndian(2));
}
unsigned int BinIStream::readWord32()
{
    return static_cast<unsigned int>(readLittleEndian(4));
}
unsigned long long BinIStream::readWord64()
{
    return readLittleEndian(8);
}

// A failed stream neither reads nor touches the destination, and keeps its
// state: a badbit stream must not gain failbit, which would change how its
// object reads answer.
void BinIStream::readBytes(void* data, unsigned long count)
{
    if (count == 0 || !good())
        return;
    auto* bytes = static_cast<char*>(data);
    const std::streamsize got =
        std::max<std::streamsize>(0, rdbuf()->sgetn(bytes, static_cast<std::streamsize>(count)));
    if (static_cast<unsigned long>(got) < count) {
        std::memset(bytes + got, 0, count - static_cast<unsigned long>(got));
        setstate(failbit);
    }
}

std::string BinIStream::readAtMost(unsigned int count)
{
    std::string bytes;
    while (bytes.size() < count && good()) {
        const std::size_t old = bytes.size();
        const std::size_t want = std::min<std::size_t>(kReadChunk, count - old);
        bytes.resize(old + want);
        const std::streamsize got =
            std::max<std::streamsize>(0, rdbuf()->sgetn(&bytes[old], static_cast<std::streamsize>(want)));
        bytes.resize(old + static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < want)
            setstate(failbit);
    }
    return bytes;
}

// The end is found once: seeking a file's buffer to its end and back would
// drop what it has read ahead.
std::streamoff BinIStream::bytesLeft()
{
    std::streambuf* buffer = rdbuf();
    if (!good())
        return -1;
    const std::streamoff here = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (here < 0)
        return -1;
    if (mEnd == kEndNotFound) {
        mEnd = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
        if (std::streamoff(buffer->pubseekpos(here, std::ios_base::in)) != here) {
            setstate(failbit);
            return -1;
        }
    }
    return mEnd < here ? -1 : mEnd - here;
}

bool BinIStream::holds(unsigned long long count)
{
    const std::streamoff left = bytesLeft();
    if (!good() || (left >= 0 && static_cast<unsigned long long>(left) < count)) {
        setstate(failbit);
        return false;
    }
    return true;
}

char* BinIStream::readString()
{
    const unsigned int length = readWord32();
    if (!good() || length == 0xFFFFFFFFu || !holds(length))
        return nullptr;
    // A buffer that cannot tell its size is read piece by piece.
    const std::string bytes = readAtMost(length);
    char* text = new char[bytes.size() + 1];
    std::memcpy(text, bytes.data(), bytes.size());
    text[bytes.size()] = '\0';
    return text;
}

char* BinIStream::readString(char* buffer, unsigned int size)
{
    const unsigned int length = readWord32();
    if (!good() || length == 0xFFFFFFFFu || size == 0 || length > size - 1)
        return nullptr;
    readBytes(buffer, length);
    buffer[length] = '\0';
    return buffer;
}

void BinIStream::seekg(std::streampos pos)
{
    SeekTo(pos, std::ios_base::in);
}

void BinIStream::seekg(std::streamoff offset, std::ios_base::seekdir dir)
{
    SeekBy(offset, dir, std::ios_base::in);
}

std::streampos BinIStream::tellg()
{
    return Tell(std::ios_base::in);
}

HRESULT BinIStream::QueryInterface(_GUID const&, void** out)
{
    *out = nullptr;
    return E_NOTIMPL;
}

// Not counted: a primitive reader lives on the stack or inside a full reader.
ULONG BinIStream::AddRef()
{
    return 1;
}
ULONG BinIStream::Release()
{
    return 1;
}

HRESULT BinIStream::StreamState()
{
    return StateResult();
}

HRESULT BinIStream::TellPos(unsigned int* pos) const
{
    const std::streampos at = const_cast<BinIStream*>(this)->tellg();
    *pos = static_cast<unsigned int>(static_cast<std::streamoff>(at));
    return StateResult();
}

HRESULT BinIStream::ReadByte(unsigned char* value)
{
    *value = readByte();
    return StreamState();
}

HRESULT BinIStream::ReadWord16(unsigned short* value)
{
    *value = readWord16();
    return StreamState();
}

HRESULT BinIStream::ReadWord32(unsigned int* value)
{
    *value = readWord32();
    return StreamState();
}

HRESULT BinIStream::ReadWord64(unsigned long long* value)
{
    *value = readWord64();
    return StreamState();
}

// Through the integer reads, so a short read gives exactly 0.0; once the
// stream has failed the destination is left as it was.
HRESULT BinIStream::ReadFloat(float* value)
{
    if (!good())
        return E_FAIL;
    const std::uint32_t bits = readWord32();
    std::memcpy(value, &bits, sizeof bits);
    return StreamState();
}

HRESULT BinIStream::ReadDouble(double* value)
{
    if (!good())
        return E_FAIL;
    const std::uint64_t bits = readWord64();
    std::memcpy(value, &bits, sizeof bits);
    return StreamState();
}

HRESULT BinIStream::ReadBytes(void* data, unsigned int count)
{
    readBytes(data, count);
    return StreamState();
}

HRESULT BinIStream::GetVersion(unsigned long* version) const
{
    *version = mVersion;
    return S_OK;
}

HRESULT BinIStream::Reset()
{
    return E_NOTIMPL;
}
HRESULT BinIStream::ReadDynId(unsigned short*)
{
    return E_NOTIMPL;
}
HRESULT BinIStream::ReadCAFId(unsigned int*)
{
    return E_NOTIMPL;
}
HRESULT BinIStream::ReadObject(IUnknown**)
{
    return E_NOTIMPL;
}
HRESULT BinIStream::ReadObjectAndQuery(_GUID const&, void**)
{
    return E_NOTIMPL;
}
HRESULT BinIStream::ReadSharedObject(IUnknown**)
{
    return E_NOTIMPL;
}
HRESULT BinIStream::ReadSharedObjectAndQuery(_GUID const&, void**)
{
    return E_NOTIMPL;
}
HRESULT BinIStream::ReadADIString(ICAFString**)
{
    return E_NOTIMPL;
}
HRESULT BinIStream::ReadObjectEx(_GUID const&, void**)
{
    return E_NOTIMPL;
}
HRESULT BinIStream::ReadObjectRef(_GUID const&, void**)
{
    return E_NOTIMPL;
}
IObjectMap* BinIStream::GetObjectMap()
{
    return nullptr;
}

} // namespace CAFCore
