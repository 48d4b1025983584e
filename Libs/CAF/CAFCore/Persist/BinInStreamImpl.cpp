/*
 * Reads the framework's binary stream. The constructor reads the version and, from kCFW400Version
 * on, the stream head and the GUID and object maps, then returns to the first data byte. Stored
 * ids are translated through mGuidTable. A string's length is checked against the bytes left
 * before anything is allocated. Objects read by ReadObjectEx are entered in the creator's
 * IObjectMap under their persistent id, and ReadObjectRef finds them there again. Content that
 * cannot be mapped sets badbit through Refuse.
 */
#include "CAF/CAFCore/Persist/BinInStreamImpl.h"

#include "CAF/CAFCore/Persist/StreamHead.h"
#include "CAF/CAFCore/Persist/StreamLayout.h"
#include "CAF/CAFCore/Stream/IPersistObject.h"
#include "CAF/Client/Errors/CAFX.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "CAF/Client/QueryAnswer.h"
#include "CAF/String/CAFString.h"

#include <memory>

namespace CAFCore {

BinInStreamImpl::BinInStreamImpl(std::streambuf* buffer, bool ownsBuffer)
    : BinIStream(buffer, ownsBuffer), mFactory(ObjectFactoryAccessor::Get())
{
    if (good())
        ReadHeader();
}

void BinInStreamImpl::ReadHeader()
{
    // The end is measured before anything is read and bounds the head and map readers.
    const std::streamoff end = StreamEnd(*this);
    readVersion();
    if (!good() || getVersion() < kCFW400Version)
        return;
    const StreamHead head = ReadStreamHead(*this, end);
    if (!good())
        return;
    const std::streampos data = tellg();
    ReadStreamMaps(*this, head, end, mGuidTable, mObjectTable);
    // Reading the maps moved the position, so it is set back to where the data begins.
    if (head.HasMaps() && good())
        seekg(data);
}

HRESULT BinInStreamImpl::QueryInterface(_GUID const& iid, void** out)
{
    return CAF::HandOut<IBinInStream>(this, iid == IID_IBinInStream, out);
}

ULONG BinInStreamImpl::AddRef()
{
    return ++mRefCount;
}

ULONG BinInStreamImpl::Release()
{
    return --mRefCount;
}

HRESULT BinInStreamImpl::Reset()
{
    // clear comes before seekg because a stream in a failed state does not seek; position 0 is the
    // start of the buffer, before the header.
    mObjectTable.ClearObjects();
    clear();
    seekg(std::streampos(0));
    return StreamState();
}

// Content no writer produces: the stream fails for good.
HRESULT BinInStreamImpl::Refuse()
{
    setstate(badbit);
    return E_FAIL;
}

HRESULT BinInStreamImpl::ReadDynId(unsigned short* id)
{
    const unsigned int stored = readWord32();
    *id = 0;
    if (!good())
        return E_FAIL;
    // With kStaticIdBit set, the low 16 bits are the id itself; otherwise the word is a key into
    // the GUID table, and an unknown key refuses the stream.
    if (stored & kStaticIdBit)
        *id = static_cast<unsigned short>(stored);
    else if (!mGuidTable.DynIdOfKey(stored, id))
        return Refuse();
    return S_OK;
}

bool BinInStreamImpl::ReadCAFIdValue(unsigned int* id)
{
    const unsigned int stored = readWord32();
    *id = 0;
    if (!good())
        return false;
    unsigned short dynId = 0;
    bool known = true;
    // Run-time ids go through the table whole. Static ids are kept as they are. Otherwise the high
    // half is a key whose local dynamic id replaces it: for a key mapped to 7 and a low half of 5,
    // the id is (7 << 16) | 5.
    if (stored >= kFirstRunTimeId)
        known = mGuidTable.LocalRunTimeId(stored, id);
    else if (stored & kStaticIdBit)
        *id = stored;
    else if ((known = mGuidTable.DynIdOfKey(stored >> 16, &dynId)))
        *id = (static_cast<unsigned int>(dynId) << 16) | (stored & 0xFFFFu);
    if (!known)
        Refuse();
    return known;
}

HRESULT BinInStreamImpl::ReadCAFId(unsigned int* id)
{
    return ReadCAFIdValue(id) ? S_OK : E_FAIL;
}

HRESULT BinInStreamImpl::ReadADIString(ICAFString** text)
{
    *text = nullptr;
    if (rdstate() & badbit)
        return E_FAIL;
    // Streams older than kUtf16StringVersion store 8-bit strings.
    if (getVersion() < kUtf16StringVersion) {
        const std::unique_ptr<char[]> bytes(readString());
        CAF::String(bytes.get()).GetADIStringI(text);
        return S_OK;
    }
    if (!UnitsFitInTheRest())
        return E_FAIL;
    // The string reader reports bad content by throwing CAF::XCAF, which becomes E_FAIL here.
    try {
        CAF::String(static_cast<IBinInStream*>(this)).GetADIStringI(text);
    } catch (CAF::XCAF const&) {
        return E_FAIL;
    }
    return S_OK;
}

// Looks at the string's head (version word and unit count) and goes back: a
// count of units past the end of the data fails the stream before anything
// is allocated for it.
bool BinInStreamImpl::UnitsFitInTheRest()
{
    const std::streamoff left = bytesLeft();
    // A negative count means the size is unknown, so no bound is applied.
    if (left < 0)
        return good();
    const std::streampos start = tellg();
    const unsigned int version = readWord32();
    const unsigned long long units = readWord32();
    if (!good())
        return false;
    seekg(start);
    // A string of another version is not bounded here and is left to the string reader.
    if (version != kStringVersion)
        return good();
    // Units are 64-bit, so the product cannot wrap. For example, 10 units need kStringHeadBytes
    // plus 20 bytes.
    return holds(kStringHeadBytes + units * sizeof(char16_t));
}

HRESULT BinInStreamImpl::ReadObjectEx(_GUID const& iid, void** object)
{
    *object = nullptr;
    if (rdstate() & badbit)
        return E_FAIL;
    const unsigned int id = readWord32();
    // kNoPersistentId stands for a null object: S_OK with *object null.
    if (id == kNoPersistentId)
        return S_OK;
    const HRESULT read = ReadObjectAndQuery(iid, object);
    if (FAILED(read) || *object == nullptr)
        return read;
    COMPtr<IUnknown> found;
    // found owns the reference, so the object is released if the mapping fails.
    found.Attach(static_cast<IUnknown*>(*object));
    COMQPtr<IPersistObject2> p2(found);
    // Missing object map gives E_FAIL, an object without IPersistObject2 gives E_NOINTERFACE,
    // otherwise MapObject's result decides; only success hands the object out.
    const HRESULT mapped = !mObjectMap ? E_FAIL : !p2 ? E_NOINTERFACE : mObjectMap->MapObject(id, p2);
    if (SUCCEEDED(mapped))
        *object = found.Detach();
    else
        *object = nullptr;
    return mapped;
}

HRESULT BinInStreamImpl::ReadObjectRef(_GUID const& iid, void** object)
{
    *object = nullptr;
    if (rdstate() & badbit)
        return E_FAIL;
    const unsigned int id = readWord32();
    if (!good())
        return E_FAIL;
    if (id == kNoPersistentId)
        return S_OK;
    if (!mObjectMap)
        return E_FAIL;
    COMPtr<IPersistObject2> found;
    const HRESULT looked = mObjectMap->GetObject(id, found.Receive());
    // An id that is not yet mapped returns the map's result with *object left null.
    if (FAILED(looked) || !found)
        return looked;
    // The caller gets its own reference through QueryInterface; found drops its reference at
    // return.
    return found->QueryInterface(iid, object);
}

IObjectMap* BinInStreamImpl::GetObjectMap()
{
    return mObjectMap.Get();
}

} // namespace CAFCore
