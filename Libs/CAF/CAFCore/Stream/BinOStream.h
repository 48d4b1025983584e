#pragma once

#include "CAF/CAFCore/Stream/BinStream.h"
#include "CAF/CAFCore/Stream/IBinOutStream.h"

#include <ios>

namespace CAFCore {

// Primitive little-endian writer over a std::streambuf, and the value operations
// of IBinOutStream on top of it. The object-level operations answer E_NOTIMPL
// here; the full writer overrides them and supplies the reference count.
class BinOStream : public IBinOutStream, public BinStream {
public:
    BinOStream(std::streambuf* buffer, bool ownsBuffer);
    // Synchronises the buffer (a failure sets badbit) before it is released.
    virtual ~BinOStream();

    virtual void flush();
    // Moves the output position back to 0; the base body does only that.
    virtual void SetEmpty() = 0;

    // Bytes AA AA v 55: the word 0x5500AAAA + v * 0x10000.
    void writeVersion(unsigned char version);
    void writeByte(unsigned char value);
    void writeWord16(unsigned short value);
    void writeWord32(unsigned int value);
    void writeWord64(unsigned long long value);
    void writeBytes(void const* data, unsigned long count);
    // Null: 0xFFFFFFFF; else the byte length and the bytes, no terminator.
    void writeString(char const* text);

    void seekp(std::streampos pos);
    void seekp(std::streamoff offset, std::ios_base::seekdir dir);
    // -1 once the stream has failed.
    std::streampos tellp();

    HRESULT StreamState() override;
    HRESULT TellPos(unsigned int* pos) override;
    HRESULT SeekPos(unsigned int pos) override;
    HRESULT Reset() override;
    HRESULT WriteByte(unsigned char value) override;
    HRESULT WriteWord16(unsigned short value) override;
    HRESULT WriteWord32(unsigned int value) override;
    HRESULT WriteWord64(unsigned long long value) override;
    HRESULT WriteFloat(float value) override;
    HRESULT WriteDouble(double value) override;
    HRESULT WriteBytes(void const* data, unsigned int count) override;
    HRESULT WriteDynId(unsigned short id) override;
    HRESULT WriteCAFId(unsigned int id) override;
    HRESULT WriteObject(IPersistObject* object) override;
    HRESULT WriteSharedObject(IPersistObject* object) override;
    HRESULT QueryWriteObject(IUnknown* object) override;
    HRESULT QueryWriteSharedObject(IUnknown* object) override;
    HRESULT WriteADIString(ICAFString* text) override;
    HRESULT WriteObjectRef(IUnknown* object) override;

private:
    void writeLittleEndian(unsigned long long value, unsigned width);
};

} // namespace CAFCore
