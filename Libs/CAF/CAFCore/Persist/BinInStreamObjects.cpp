#include "CAF/CAFCore/Persist/BinInStreamImpl.h"

#include "CAF/CAFCore/Persist/StreamLayout.h"
#include "CAF/CAFCore/Stream/IPersistObject.h"

namespace CAFCore {

// Marks an entry's record as being read for the time its object reads itself,
// so that references back into it fail instead of recursing, and counts the
// nesting. Also undone when the object's constructor throws.
class BinInStreamImpl::RecordScope {
public:
    RecordScope(BinInStreamImpl& stream, unsigned int index) : mStream(stream), mIndex(index)
    {
        mStream.mObjectTable[mIndex].mReading = true;
        ++mStream.mDepth;
    }
    ~RecordScope()
    {
        --mStream.mDepth;
        // A Reset inside the record may have emptied the table.
        if (mIndex < mStream.mObjectTable.Count())
            mStream.mObjectTable[mIndex].mReading = false;
    }
    RecordScope(RecordScope const&) = delete;
    RecordScope& operator=(RecordScope const&) = delete;

private:
    BinInStreamImpl& mStream;
    unsigned int mIndex;
};

HRESULT BinInStreamImpl::ReadObject(IUnknown** object)
{
    *object = nullptr;
    if (rdstate() & badbit)
        return E_FAIL;
    const unsigned int tag = readWord32();
    if (tag == 0)
        return S_OK;
    if (((tag - 1) & kStoredObjectBit) == 0)
        return Refuse();
    return ReadRecord((tag - 1) & ~kStoredObjectBit, object);
}

HRESULT BinInStreamImpl::ReadSharedObject(IUnknown** object)
{
    *object = nullptr;
    if (rdstate() & badbit)
        return E_FAIL;
    const unsigned int tag = readWord32();
    if (tag == 0)
        return S_OK;
    if ((tag - 1) & kStoredObjectBit)
        return ReadRecord((tag - 1) & ~kStoredObjectBit, object);
    return ReadReference(tag - 1, object);
}

// The record after its tag: class id, the object's data, trailer.
HRESULT BinInStreamImpl::ReadRecord(unsigned int index, IUnknown** object)
{
    if (index >= mObjectTable.Count() || mObjectTable[index].mReading || mDepth >= kMaxNesting)
        return Refuse();
    const std::streamoff classIdAt = tellg();
    unsigned int classId = 0;
    if (!ReadCAFIdValue(&classId))
        return E_FAIL;
    COMPtr<IUnknown> created;
    HRESULT hr = E_FAIL;
    {
        RecordScope scope(*this, index);
        if (mFactory)
            hr = mFactory->CreateStreamedObject(classId, this, created.Receive());
    }
    if (index >= mObjectTable.Count())
        return Refuse();
    COMQPtr<IPersistObject> persist(created);
    if (FAILED(hr) || !persist) {
        // Unknown class: skip the record, keep reading after it.
        mObjectTable.MarkMissing(index);
        seekg(std::streampos(classIdAt + mObjectTable[index].mSize));
        return kUnableToCreateStreamedObject;
    }
    // The object ran out of data: the stream has failed already.
    if (!good())
        return E_FAIL;
    if (!mObjectTable[index].mObject)
        mObjectTable[index].mObject = persist;
    if (readWord32() != Low32(classIdAt))
        return Refuse();
    *object = created.Detach();
    return S_OK;
}

// A reference to an entry; one whose record lies elsewhere (skipped with an
// unknown object around it) is read there.
HRESULT BinInStreamImpl::ReadReference(unsigned int index, IUnknown** object)
{
    if (index >= mObjectTable.Count())
        return Refuse();
    ObjectMap::ObjectEntry const& entry = mObjectTable[index];
    if (entry.mMissing)
        return kUnableToCreateStreamedObject;
    if (entry.mObject)
        return entry.mObject->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(object));
    // Leads back into an object being read.
    if (entry.mReading)
        return E_FAIL;
    const std::streampos back = tellg();
    seekg(std::streampos(entry.mPosition));
    const bool tagged = readWord32() == StoredObjectTag(index);
    const HRESULT hr = good() && tagged ? ReadRecord(index, object) : Refuse();
    seekg(back);
    return hr;
}

HRESULT BinInStreamImpl::Query(HRESULT read, IUnknown* object, _GUID const& iid, void** out)
{
    if (FAILED(read) || !object)
        return read;
    return object->QueryInterface(iid, out);
}

HRESULT BinInStreamImpl::ReadObjectAndQuery(_GUID const& iid, void** object)
{
    *object = nullptr;
    COMPtr<IUnknown> read;
    const HRESULT hr = ReadObject(read.Receive());
    return Query(hr, read, iid, object);
}

HRESULT BinInStreamImpl::ReadSharedObjectAndQuery(_GUID const& iid, void** object)
{
    *object = nullptr;
    COMPtr<IUnknown> read;
    const HRESULT hr = ReadSharedObject(read.Receive());
    return Query(hr, read, iid, object);
}

} // namespace CAFCore
