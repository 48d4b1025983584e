#pragma once

#include "CAF/CAFCore/Stream/BinStream.h"
#include "CAF/CAFCore/Stream/IBinInStream.h"

#include <ios>
#include <string>

namespace CAFCore {

// Primitive little-endian reader over a std::streambuf, and the value operations
// of IBinInStream on top of it. Once the stream has failed every read yields 0
// (null for strings, -1 for positions). The object-level operations answer
// E_NOTIMPL here; the full reader overrides them.
class BinIStream : public IBinInStream, public BinStream {
public:
    BinIStream(std::streambuf* buffer, bool ownsBuffer);

    // Reads the version word; a stream without one is version 1 and is left
    // at its first byte.
    void readVersion();
    unsigned int getVersion() const { return mVersion; }

    // 255 at the end of the data.
    unsigned char readByte();
    unsigned short readWord16();
    unsigned int readWord32();
    unsigned long long readWord64();
    // A short read zero-fills what it could not deliver; a stream that had
    // already failed leaves the destination alone.
    void readBytes(void* data, unsigned long count);
    // count bytes, or those before the end with failbit set; memory grows
    // with what is there, not with a count read from the stream.
    std::string readAtMost(unsigned int count);
    // The bytes between the input position and the end; -1 when the buffer
    // cannot tell.
    std::streamoff bytesLeft();
    // False, with failbit set, when the buffer tells that fewer than count
    // bytes are left: a length read from the stream that reaches past its end
    // is refused before anything is allocated for it.
    bool holds(unsigned long long count);
    // A new[] array owned by the caller, or null for the null string and for
    // a length past the end of the data.
    char* readString();
    // Into the caller's buffer; null when the string does not fit (its bytes
    // are then left unread).
    char* readString(char* buffer, unsigned int size);

    void seekg(std::streampos pos);
    void seekg(std::streamoff offset, std::ios_base::seekdir dir);
    std::streampos tellg();

    HRESULT QueryInterface(_GUID const& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT StreamState() override;
    HRESULT TellPos(unsigned int* pos) const override;
    HRESULT Reset() override;
    HRESULT ReadByte(unsigned char* value) override;
    HRESULT ReadWord16(unsigned short* value) override;
    HRESULT ReadWord32(unsigned int* value) override;
    HRESULT ReadWord64(unsigned long long* value) override;
    HRESULT ReadFloat(float* value) override;
    HRESULT ReadDouble(double* value) override;
    HRESULT ReadBytes(void* data, unsigned int count) override;
    HRESULT ReadDynId(unsigned short* id) override;
    HRESULT ReadCAFId(unsigned int* id) override;
    HRESULT ReadObject(IUnknown** object) override;
    HRESULT ReadObjectAndQuery(_GUID const& iid, void** object) override;
    HRESULT ReadSharedObject(IUnknown** object) override;
    HRESULT ReadSharedObjectAndQuery(_GUID const& iid, void** object) override;
    HRESULT ReadADIString(ICAFString** text) override;
    HRESULT ReadObjectEx(_GUID const& iid, void** object) override;
    HRESULT ReadObjectRef(_GUID const& iid, void** object) override;
    HRESULT GetVersion(unsigned long* version) const override;
    IObjectMap* GetObjectMap() override;

private:
    unsigned long long readLittleEndian(unsigned width);

    static constexpr std::streamoff kEndNotFound = -2;

    unsigned int mVersion = 0;
    // Where the data ends; -1 when the buffer cannot tell.
    std::streamoff mEnd = kEndNotFound;
};

// Reads the head of an existing stream.
class VersionBinIStream : public BinIStream {
public:
    using BinIStream::BinIStream;
};

} // namespace CAFCore
