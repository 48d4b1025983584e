/*
 * Writes the framework's binary object stream into a stream buffer. The constructor either writes
 * the header or, for append, reloads an existing stream's maps and places the writer over them.
 * The write methods then add values and object records, and flush appends the GUID map and the
 * object map and patches their offsets into the header. mGuidTable swaps the DynIds in class ids
 * for per-stream keys. mObjectTable records each record's position, size and extension, and finds
 * shared objects already written.
 */
#include "CAF/CAFCore/Persist/BinOutStreamImpl.h"

#include "Base/Assert.h"
#include "CAF/CAFCore/Persist/StreamHead.h"
#include "CAF/CAFCore/Persist/StreamLayout.h"
#include "CAF/CAFCore/Stream/BinIStream.h"
#include "CAF/CAFCore/Stream/IBinOutStream.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "CAF/Client/QueryAnswer.h"
#include "util/COMPtr.h"

namespace CAFCore {
BinOutStreamImpl::BinOutStreamImpl(std::streambuf* buffer, bool ownsBuffer, bool append)
    : BinOStream(buffer, ownsBuffer)
{
    // A buffer that is already failed gets no header and no append setup; ValidateStream then sees
    // the failed state and destroys the stream.
    if (!good())
        return;
    if (append)
        OpenForAppend();
    else
        WriteHeader();
}

BinOutStreamImpl::~BinOutStreamImpl()
{
    flush();
}

HRESULT BinOutStreamImpl::QueryInterface(_GUID const& iid, void** out)
{
    return CAF::HandOut<IBinOutStream>(this, iid == IID_IBinOutStream, out);
}

ULONG BinOutStreamImpl::AddRef()
{
    return ++mRefCount;
}

ULONG BinOutStreamImpl::Release()
{
    // The count is copied before delete so nothing of the object is read after it is gone; it
    // starts at 0, so the first AddRef makes it 1.
    const ULONG count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

void BinOutStreamImpl::WriteHeader()
{
    writeVersion(kStreamVersion);
    writeWord32(kObjStreamVersion);
    // The two zero words are the map-offset slots that flush overwrites, and the assert checks
    // they start where flush seeks.
    KS_ASSERT_TEXT(!good() || tellp() == std::streampos(kMapPointerOffset), "kMapPointerOffset == tellp()");
    writeWord32(0);
    writeWord32(0);
}

// The old maps are read and then overwritten by the new records; the flush
// writes them again after those.
void BinOutStreamImpl::OpenForAppend()
{
    // A second reader over the same buffer, created with false for ownership, reads the old header
    // and maps.
    VersionBinIStream in(rdbuf(), false);
    in.seekg(std::streampos(0));
    const std::streamoff end = StreamEnd(in);
    in.readVersion();
    if (in.good() && in.getVersion() < kCFW400Version) {
        setstate(badbit);
        return;
    }
    const StreamHead head = ReadStreamHead(in, end);
    if (in.good())
        ReadStreamMaps(in, head, end, mGuidTable, mObjectTable);
    // Any failure reading the header or maps fails the writer, so no records are added to a stream
    // whose maps are unknown.
    if (!in.good()) {
        setstate(badbit);
        return;
    }
    // New records start where the old maps began and overwrite them. flush writes the GUID map
    // before the object map, so a nonzero GUID map offset is the earlier one. With no maps,
    // writing continues at the end.
    if (head.mGuidMapOffset != 0)
        seekp(std::streampos(head.mGuidMapOffset));
    else if (head.mObjectMapOffset != 0)
        seekp(std::streampos(head.mObjectMapOffset));
    else
        seekp(0, std::ios_base::end);
}

void BinOutStreamImpl::flush()
{
    std::uint32_t guidMap = 0;
    std::uint32_t objectMap = 0;
    // An offset of 0 means no map, so an empty table leaves its slot 0 and writes nothing.
    if (!mGuidTable.IsEmpty()) {
        guidMap = Low32(tellp());
        mGuidTable.Write(*this);
    }
    if (mObjectTable.Count() != 0) {
        objectMap = Low32(tellp());
        mObjectTable.Write(*this);
    }
    if (guidMap != 0 || objectMap != 0) {
        seekp(std::streampos(kMapPointerOffset));
        writeWord32(guidMap);
        writeWord32(objectMap);
    }
    // The writer returns past the maps, so the base flush and later writes follow them.
    seekp(0, std::ios_base::end);
    BinOStream::flush();
}

void BinOutStreamImpl::SetEmpty()
{
    BinOStream::SetEmpty();
}

HRESULT BinOutStreamImpl::Reset()
{
    if (!good())
        return E_FAIL;
    seekp(std::streampos(0));
    // Only the object table is cleared. GUID keys already handed out stay valid, while shared
    // objects written before the reset are written again in full.
    mObjectTable.ClearObjects();
    WriteHeader();
    return StreamState();
}

HRESULT BinOutStreamImpl::WriteDynId(unsigned short id)
{
    // A DynId with kUnmappedDynIdBit is written as itself plus kStaticIdBit; any other is replaced
    // by its GUID map key.
    writeWord32((id & kUnmappedDynIdBit) ? (kStaticIdBit | id) : mGuidTable.StreamKey(id));
    return StreamState();
}

void BinOutStreamImpl::WriteCAFIdValue(unsigned int id)
{
    // Ids from kFirstRunTimeId up are written unchanged and listed as run-time ids. Ids without
    // kStaticIdBit keep their low 16 bits, and the DynId in their high 16 bits becomes its key:
    // 0x00050007 with DynId 5 at key 2 is written as 0x00020007.
    if (id >= kFirstRunTimeId)
        mGuidTable.NoteRunTimeId(id);
    else if ((id & kStaticIdBit) == 0)
        id = (mGuidTable.StreamKey(static_cast<unsigned short>(id >> 16)) << 16) | (id & 0xFFFFu);
    writeWord32(id);
}

HRESULT BinOutStreamImpl::WriteCAFId(unsigned int id)
{
    WriteCAFIdValue(id);
    return StreamState();
}

unsigned int BinOutStreamImpl::AddEntry(IPersistObject* object, unsigned int classId, std::uint32_t position)
{
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    COMPtr<IUnknown> classObject;
    factory->GetClassObject(classId, IID_IPersistClassObject, classObject.Receive());
    // Only objects of registered classes can be read back.
    KS_ASSERT_TEXT(classObject.IsValid(), "cls_object.Get()");
    unsigned int handle = 0;
    factory->GetObjectExtensionHandle(classId, &handle);
    const std::uint32_t extension = mObjectTable.ExtensionFor(handle, [factory](unsigned int h) {
        ICAFString* name = nullptr;
        factory->GetExtensionName(h, &name);
        return CAF::AdoptString(name);
    });
    return mObjectTable.AddEntry(position, object, extension);
}

// A record: tag, class id, the object's own data, and the offset of the class
// id as trailer. An object whose Write fails leaves half a record behind, so
// the stream is failed with it.
HRESULT BinOutStreamImpl::WriteRecord(IPersistObject* object, bool shared)
{
    unsigned int classId = 0;
    if (FAILED(object->GetObjId(&classId)))
        return E_FAIL;
    const unsigned int index = AddEntry(object, classId, Low32(tellp()));
    // The shared entry exists before the object writes itself, so a nested WriteSharedObject of
    // the same object writes a reference instead of a second record.
    if (shared)
        mObjectTable.AddShared(object, index);
    writeWord32(StoredObjectTag(index));
    // ReadRecord skips an unknown class by seeking to classIdAt plus mSize, and requires the
    // trailer to equal the low 32 bits of classIdAt.
    const std::streamoff classIdAt = tellp();
    WriteCAFIdValue(classId);
    const HRESULT written = object->Write(this);
    if (FAILED(written)) {
        setstate(badbit);
        return written;
    }
    writeWord32(Low32(classIdAt));
    // Example: a 4-byte class id, 10 data bytes and the 4-byte trailer give mSize 18.
    mObjectTable[index].mSize = Low32(tellp() - classIdAt);
    return StreamState();
}

HRESULT BinOutStreamImpl::WriteObject(IPersistObject* object)
{
    if (!object) {
        writeWord32(0);
        return StreamState();
    }
    return WriteRecord(object, false);
}

HRESULT BinOutStreamImpl::WriteSharedObject(IPersistObject* object)
{
    if (!object) {
        writeWord32(0);
        return StreamState();
    }
    // A shared object already written becomes index plus 1; ReadSharedObject subtracts 1, finds
    // the stored-object bit clear and reads entry 3 from word 4.
    const std::uint32_t index = mObjectTable.FindShared(object);
    if (index == IndexHash::kNotFound)
        return WriteRecord(object, true);
    writeWord32(index + 1);
    return StreamState();
}

HRESULT BinOutStreamImpl::QueryWriteObject(IUnknown* object)
{
    return WriteObject(COMQPtr<IPersistObject>(object));
}

HRESULT BinOutStreamImpl::QueryWriteSharedObject(IUnknown* object)
{
    return WriteSharedObject(COMQPtr<IPersistObject>(object));
}

HRESULT BinOutStreamImpl::WriteADIString(ICAFString* text)
{
    CAF::String(text).Write(this);
    return StreamState();
}

HRESULT BinOutStreamImpl::WriteObjectEx(IUnknown* object)
{
    COMQPtr<IPersistObject2> p2(object);
    KS_ASSERT_TEXT(p2.IsValid(), "p2.IsValid()");
    // The persistent id precedes the record; it stays 0 if GetPersistentId does not set it.
    unsigned int id = 0;
    p2->GetPersistentId(&id);
    writeWord32(id);
    return WriteObject(p2);
}

HRESULT BinOutStreamImpl::WriteObjectRef(IUnknown* object)
{
    if (!object) {
        writeWord32(kNoPersistentId);
        return StreamState();
    }
    COMQPtr<IPersistObject2> p2(object);
    KS_ASSERT_TEXT(p2.IsValid(), "p2.IsValid()");
    unsigned int id = 0;
    // Only the persistent id is written, never the object's record.
    p2->GetPersistentId(&id);
    writeWord32(id);
    return StreamState();
}

} // namespace CAFCore
