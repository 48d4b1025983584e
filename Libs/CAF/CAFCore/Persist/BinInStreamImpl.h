#pragma once

#include "CAF/CAFCore/Persist/GUIDMap.h"
#include "CAF/CAFCore/Persist/ObjectMap.h"
#include "CAF/CAFCore/Stream/BinIStream.h"
#include "CAF/CAFCore/Stream/IObjectMap.h"
#include "CAF/Client/IObjectFactory.h"
#include "util/COMPtr.h"

#include <streambuf>

namespace CAFCore {

// The reader of the framework's binary stream. It reads the header and both
// maps when it is built and is then positioned at the first data byte. Objects
// are recreated through the object factory; an object met again through a
// reference is the same instance. The stream comes from outside (files, drag
// data): content that no writer produces fails the stream (badbit) or throws
// CAF::XCAF from the constructor, and never reaches an assertion.
class BinInStreamImpl : public BinIStream {
public:
    // Nested object records deeper than this fail the stream.
    static constexpr unsigned int kMaxNesting = 512;

    BinInStreamImpl(std::streambuf* buffer, bool ownsBuffer);

    // Only IID_IBinInStream. The count never deletes: the creating classes
    // manage the reader's life.
    HRESULT QueryInterface(_GUID const& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Reset() override;
    HRESULT ReadDynId(unsigned short* id) override;
    HRESULT ReadCAFId(unsigned int* id) override;
    HRESULT ReadObject(IUnknown** object) override;
    HRESULT ReadObjectAndQuery(_GUID const& iid, void** object) override;
    HRESULT ReadSharedObject(IUnknown** object) override;
    HRESULT ReadSharedObjectAndQuery(_GUID const& iid, void** object) override;
    HRESULT ReadADIString(ICAFString** text) override;
    HRESULT ReadObjectEx(_GUID const& iid, void** object) override;
    HRESULT ReadObjectRef(_GUID const& iid, void** object) override;
    IObjectMap* GetObjectMap() override;

    // The table of persistent ids, given by the stream's creator.
    void SetObjectMap(IObjectMap* map) { mObjectMap = map; }
    unsigned int MissingObjectCount() const { return mObjectTable.MissingCount(); }

private:
    class RecordScope;

    void ReadHeader();
    HRESULT Refuse();
    bool ReadCAFIdValue(unsigned int* id);
    HRESULT ReadRecord(unsigned int index, IUnknown** object);
    HRESULT ReadReference(unsigned int index, IUnknown** object);
    HRESULT Query(HRESULT read, IUnknown* object, _GUID const& iid, void** out);
    bool UnitsFitInTheRest();

    ULONG mRefCount = 0;
    COMPtr<IObjectFactory> mFactory;
    ObjectMap mObjectTable;
    GUIDMap mGuidTable;
    COMPtr<IObjectMap> mObjectMap;
    unsigned int mDepth = 0;
};

} // namespace CAFCore
