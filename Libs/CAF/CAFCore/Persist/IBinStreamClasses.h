#pragma once

#include "CAF/Client/IObjectFactory.h"

struct IBinInStream;
struct IBinOutStream;
struct IObjectMap;
// Platform streams and storages, which this platform does not provide.
struct IStream;
struct IStorage;

inline constexpr _GUID IID_IBinOutStreamClass = {
    0x6e26e6d4, 0x13a3, 0x4dcc, {0x84, 0xf5, 0xea, 0x8c, 0x55, 0x38, 0x91, 0x26}};
inline constexpr _GUID IID_IBinInStreamClass = {
    0x19ae1e28, 0xd05b, 0x4c14, {0xbf, 0x8b, 0xa9, 0x55, 0xf9, 0xa0, 0x0c, 0x40}};

namespace CAFCore {
constexpr std::uint32_t kBinInStreamClassId = 0x80000008u;
constexpr std::uint32_t kBinOutStreamClassId = 0x80000009u;
constexpr std::uint32_t kStreamObjectMapClassId = 0x8000001Cu;
} // namespace CAFCore

// The class object that creates binary output streams. Each creating
// operation hands out a stream with one reference, or E_FAIL and null when the
// stream could not be set up.
struct IBinOutStreamClass : ICAFClassObject {
    static const IID& GetIID() { return IID_IBinOutStreamClass; }

    virtual HRESULT CreateFromIStream(IStream* stream, IBinOutStream** out) = 0;
    virtual HRESULT CreateStreamInStorage(IStorage* storage, unsigned short const* name,
                                          IBinOutStream** out) = 0;
    virtual HRESULT CreateGrowableMemStream(unsigned int initialSize, IBinOutStream** out) = 0;
    virtual HRESULT CreateFixedMemStream(void* buffer, unsigned int size, IBinOutStream** out) = 0;
    virtual HRESULT CreateStreamCounter(IBinOutStream** out) = 0;
    virtual HRESULT CreateFile(unsigned short const* path, IBinOutStream** out) = 0;

protected:
    ~IBinOutStreamClass() = default;
};

// The class object that creates binary input streams. A stream whose maps
// are bad throws CAF::XCAF out of the creating operation.
struct IBinInStreamClass : ICAFClassObject {
    static const IID& GetIID() { return IID_IBinInStreamClass; }

    virtual HRESULT CreateFromIStream(IStream* stream, IBinInStream** out) = 0;
    virtual HRESULT CreateFromStreamInStorage(IObjectMap* map, IStorage* storage, unsigned short const* name,
                                              IBinInStream** out) = 0;
    // Reads the caller's bytes in place: they must outlive the stream.
    virtual HRESULT CreateMemStream(void* data, unsigned int size, IBinInStream** out) = 0;
    virtual HRESULT CreateFromFile(IObjectMap* map, unsigned short const* path, IBinInStream** out) = 0;

protected:
    ~IBinInStreamClass() = default;
};
