#pragma once

#include "CAF/CAFCore/Persist/GUIDMap.h"
#include "CAF/CAFCore/Persist/ObjectMap.h"
#include "CAF/CAFCore/Stream/BinOStream.h"

#include <cstdint>
#include <streambuf>

namespace CAFCore {

// The writer of the framework's binary stream: the 16-byte header at
// construction, then the values and object records it is given, and at
// destruction the GUID map and the object map, whose offsets it patches into
// the header. Objects are written with their class ids; objects written
// through WriteSharedObject are stored once and referred to afterwards.
class BinOutStreamImpl : public BinOStream {
public:
    // With append, continues an existing stream in the buffer: its maps are
    // read and written again, with the new records, at destruction.
    BinOutStreamImpl(std::streambuf* buffer, bool ownsBuffer, bool append);
    ~BinOutStreamImpl() override;

    HRESULT QueryInterface(_GUID const& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // Writes the maps and patches the header; run by the destructor only.
    void flush() override;
    void SetEmpty() override;

    HRESULT Reset() override;
    HRESULT WriteDynId(unsigned short id) override;
    HRESULT WriteCAFId(unsigned int id) override;
    HRESULT WriteObject(IPersistObject* object) override;
    HRESULT WriteSharedObject(IPersistObject* object) override;
    HRESULT QueryWriteObject(IUnknown* object) override;
    HRESULT QueryWriteSharedObject(IUnknown* object) override;
    HRESULT WriteADIString(ICAFString* text) override;
    HRESULT WriteObjectEx(IUnknown* object) override;
    HRESULT WriteObjectRef(IUnknown* object) override;

private:
    void WriteHeader();
    void OpenForAppend();
    unsigned int DynIdKey(unsigned short id);
    void WriteCAFIdValue(unsigned int id);
    unsigned int AddEntry(IPersistObject* object, unsigned int classId, std::uint32_t position);
    HRESULT WriteRecord(IPersistObject* object, bool shared);

    ULONG mRefCount = 0;
    ObjectMap mObjectTable;
    GUIDMap mGuidTable;
};

} // namespace CAFCore
