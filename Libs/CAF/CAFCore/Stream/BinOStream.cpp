/*
 * Writes primitive values as little-endian bytes into a streambuf, and wraps each write in the
 * IBinOutStream HRESULT form. Every multi-byte write goes through writeBytes, which does nothing
 * once the shared state is non-zero, so a writer can run to its end and check StreamState once.
 * Each HRESULT method performs the primitive operation and then reports S_OK or E_FAIL from that
 * state. The object-level operations answer E_NOTIMPL here.
 */
#include "CAF/CAFCore/Stream/BinOStream.h"

#include <cstring>

namespace CAFCore {

BinOStream::BinOStream(std::streambuf* buffer, bool ownsBuffer) : BinStream(buffer, ownsBuffer)
{
}

BinOStream::~BinOStream()
{
    // The qualified call runs this class's flush even when a derived class overrides it, because
    // the derived part is already destroyed by the time this destructor runs.
    BinOStream::flush();
}

void BinOStream::flush()
{
    // A null buffer is skipped. When pubsync returns -1, pending bytes may not have reached their
    // target, so this is marked badbit rather than failbit.
    if (rdbuf() && rdbuf()->pubsync() == -1)
        setstate(badbit);
}

void BinOStream::SetEmpty()
{
    // Only the output position moves; on a stream that has already failed, seekp does nothing.
    seekp(std::streampos(0));
}

void BinOStream::writeVersion(unsigned char version)
{
    // Version 9 gives 0x5500AAAA + 0x90000 = 0x5509AAAA, which is written low byte first as AA AA
    // 09 55. The reader recognises the word by masking out the version byte.
    writeWord32(0x5500AAAAu + version * 0x10000u);
}

void BinOStream::writeByte(unsigned char value)
{
    // sputc returns eof when the byte cannot be stored, which counts as a short write.
    if (good() && rdbuf()->sputc(static_cast<char>(value)) == std::streambuf::traits_type::eof())
        setstate(failbit);
}

void BinOStream::writeLittleEndian(unsigned long long value, unsigned width)
{
    unsigned char bytes[8];
    // Byte i takes bits 8i to 8i+7 of the value, so 0x1234 written with width 2 becomes 34 12.
    for (unsigned i = 0; i < width; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    writeBytes(bytes, width);
}

void BinOStream::writeWord16(unsigned short value)
{
    writeLittleEndian(value, 2);
}
void BinOStream::writeWord32(unsigned int value)
{
    writeLittleEndian(value, 4);
}
void BinOStream::writeWord64(unsigned long long value)
{
    writeLittleEndian(value, 8);
}

void BinOStream::writeBytes(void const* data, unsigned long count)
{
    if (!good() || count == 0)
        return;
    const auto n = static_cast<std::streamsize>(count);
    // sputn may store fewer than n bytes. Any shortfall sets failbit, and later writes are then
    // skipped.
    if (rdbuf()->sputn(static_cast<char const*>(data), n) != n)
        setstate(failbit);
}

void BinOStream::writeString(char const* text)
{
    if (!text) {
        // 0xFFFFFFFF marks null, which keeps it distinct from the empty string, whose length is 0.
        writeWord32(0xFFFFFFFFu);
        return;
    }
    const std::size_t length = std::strlen(text);
    writeWord32(static_cast<unsigned int>(length));
    writeBytes(text, length);
}

void BinOStream::seekp(std::streampos pos)
{
    SeekTo(pos, std::ios_base::out);
}

void BinOStream::seekp(std::streamoff offset, std::ios_base::seekdir dir)
{
    SeekBy(offset, dir, std::ios_base::out);
}

std::streampos BinOStream::tellp()
{
    return Tell(std::ios_base::out);
}

HRESULT BinOStream::StreamState()
{
    return StateResult();
}

HRESULT BinOStream::TellPos(unsigned int* pos)
{
    *pos = static_cast<unsigned int>(static_cast<std::streamoff>(tellp()));
    return StreamState();
}

HRESULT BinOStream::SeekPos(unsigned int pos)
{
    seekp(std::streampos(pos));
    return StreamState();
}

HRESULT BinOStream::WriteByte(unsigned char value)
{
    writeByte(value);
    return StreamState();
}

HRESULT BinOStream::WriteWord16(unsigned short value)
{
    writeWord16(value);
    return StreamState();
}

HRESULT BinOStream::WriteWord32(unsigned int value)
{
    writeWord32(value);
    return StreamState();
}

HRESULT BinOStream::WriteWord64(unsigned long long value)
{
    writeWord64(value);
    return StreamState();
}

// Floating-point values are stored as their IEEE-754 bit patterns.
HRESULT BinOStream::WriteFloat(float value)
{
    // memcpy copies the float's bits without any value conversion, and ReadFloat reverses the
    // copy.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeWord32(bits);
    return StreamState();
}

HRESULT BinOStream::WriteDouble(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeWord64(bits);
    return StreamState();
}

HRESULT BinOStream::WriteBytes(void const* data, unsigned int count)
{
    writeBytes(data, count);
    return StreamState();
}

HRESULT BinOStream::Reset()
{
    // Reset and the object-level writes report E_NOTIMPL without touching the stream or its state.
    return E_NOTIMPL;
}
HRESULT BinOStream::WriteDynId(unsigned short)
{
    return E_NOTIMPL;
}
HRESULT BinOStream::WriteCAFId(unsigned int)
{
    return E_NOTIMPL;
}
HRESULT BinOStream::WriteObject(IPersistObject*)
{
    return E_NOTIMPL;
}
HRESULT BinOStream::WriteSharedObject(IPersistObject*)
{
    return E_NOTIMPL;
}
HRESULT BinOStream::QueryWriteObject(IUnknown*)
{
    return E_NOTIMPL;
}
HRESULT BinOStream::QueryWriteSharedObject(IUnknown*)
{
    return E_NOTIMPL;
}
HRESULT BinOStream::WriteADIString(ICAFString*)
{
    return E_NOTIMPL;
}
HRESULT BinOStream::WriteObjectRef(IUnknown*)
{
    return E_NOTIMPL;
}

} // namespace CAFCore
