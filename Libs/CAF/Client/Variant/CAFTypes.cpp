/*
 * Implements the variant type handlers and the dictionary that holds them. Values live in raw byte
 * slots that are read and written through memcpy. Fixed-size types copy byte for byte, interface
 * pointers add a reference on copy and release one on destroy, and blobs put a 4-byte length
 * before their bytes. Reads refuse values that do not fit the given room, after passing over their
 * bytes.
 */
#include "CAF/Client/Variant/CAFTypes.h"

#include "Base/Assert.h"
#include "CAF/CAFCore/Stream/IBinInStream.h"
#include "CAF/CAFCore/Stream/IBinOutStream.h"
#include "CAF/CAFCore/Stream/IPersistObject.h"
#include "CAF/String/CAFString.h"
#include "CAF/String/StringText.h"
#include "MacWin/my_windows.h"
#include "util/COMPtr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace CAF {
namespace {

// Bytes of the length prefix in front of a blob's data: a blob holding 10 bytes has a Size of 14.
constexpr unsigned int kBlobCountSize = 4;

template <class T>
T Load(void const* data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

template <class T>
void Store(void* data, T value)
{
    std::memcpy(data, &value, sizeof value);
}

// Passes over bytes the destination has no room for, as far as the stream holds them.
void Skip(IBinInStream* stream, unsigned int count)
{
    unsigned char scratch[256];
    // Reads in chunks of at most 256 bytes, so 600 bytes go as 256, 256 and 88. A failed read ends
    // the loop early.
    while (count > 0) {
        const unsigned int chunk = std::min<unsigned int>(count, sizeof scratch);
        if (FAILED(stream->ReadBytes(scratch, chunk)))
            return;
        count -= chunk;
    }
}

// Consumes the refused value's bytes so that the stream stays in step, then reports E_FAIL
// whatever Skip managed.
HRESULT Refuse(IBinInStream* stream, unsigned int count)
{
    Skip(stream, count);
    return E_FAIL;
}

// Hexadecimal without prefix or padding, whatever the stream's flags.
void WriteHexBytes(std::ostream& os, unsigned char const* bytes, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i) {
        char digits[4];
        // snprintf with %x ignores the ostream's hex, width and fill state; the four bytes hold
        // two digits and the terminator. Bytes 0x0A and 0xFF print as "a, ff".
        std::snprintf(digits, sizeof digits, "%x", bytes[i]);
        if (i > 0)
            os << ", ";
        os << digits;
    }
}

IUnknown* LoadInterface(void const* data)
{
    return Load<IUnknown*>(data);
}

} // namespace

// ---- values without resources

unsigned int NoCleanupDataType::Copy(void* dest, void const* src)
{
    // Size is asked of the source, so a variable-size value such as a blob copies its prefix and
    // all of its bytes.
    const unsigned int size = Size(src);
    std::memcpy(dest, src, size);
    return size;
}

void NoCleanupDataType::Destroy(void*)
{
}

void NoCleanupDataType::Init(void* data)
{
    // The size is taken from the slot's current contents, so a type whose size depends on those
    // contents overrides Init, as BinaryBlobType does.
    std::memset(data, 0, Size(data));
}

HRESULT SimpleTypeBase::Write(void const* data, IBinOutStream* stream)
{
    return stream->WriteBytes(data, Size(data));
}

HRESULT SimpleTypeBase::Read(IBinInStream* stream, void* data, unsigned int room)
{
    // The size comes from the destination slot; for the fixed-size types here it is sizeof(T),
    // whatever the slot holds.
    const unsigned int size = Size(data);
    if (size > room)
        return Refuse(stream, size);
    return stream->ReadBytes(data, size);
}

void SimpleTypeBase::StreamAsText(std::ostream& os, void const* data)
{
    os << " {";
    WriteHexBytes(os, static_cast<unsigned char const*>(data), Size(data));
    os << "} ";
}

template <class T, DictionaryDataType D>
void SimpleType<T, D>::StreamAsText(std::ostream& os, void const* data)
{
    os << Load<T>(data);
}

template class SimpleType<unsigned int, kDT_Uint32>;
template class SimpleType<int, kDT_Int32>;
template class SimpleType<double, kDT_Double>;

unsigned int CAFIdType::Size(void const*)
{
    return sizeof(std::uint32_t);
}

HRESULT CAFIdType::Write(void const* data, IBinOutStream* stream)
{
    return stream->WriteCAFId(Load<std::uint32_t>(data));
}

HRESULT CAFIdType::Read(IBinInStream* stream, void* data, unsigned int)
{
    unsigned int id = 0;
    const HRESULT hr = stream->ReadCAFId(&id);
    // The id is stored even when the read fails; it stays 0 if ReadCAFId leaves it untouched.
    Store<std::uint32_t>(data, id);
    return hr;
}

void CAFIdType::StreamAsText(std::ostream& os, void const* data)
{
    os << "CAFId ( " << Load<std::uint32_t>(data) << ")";
}

unsigned int DynamicId::Size(void const*)
{
    return sizeof(std::uint16_t);
}

HRESULT DynamicId::Write(void const* data, IBinOutStream* stream)
{
    // The 16-bit DynId goes out in the upper half of a 32-bit CAF id: 0x0012 is written as
    // 0x00120000, and Read keeps only the upper 16 bits.
    return stream->WriteCAFId(static_cast<unsigned int>(Load<std::uint16_t>(data)) << 16);
}

HRESULT DynamicId::Read(IBinInStream* stream, void* data, unsigned int)
{
    unsigned int id = 0;
    const HRESULT hr = stream->ReadCAFId(&id);
    Store<std::uint16_t>(data, static_cast<std::uint16_t>(id >> 16));
    return hr;
}

void DynamicId::StreamAsText(std::ostream& os, void const* data)
{
    os << "DynId ( " << Load<std::uint16_t>(data) << ")";
}

unsigned int BinaryBlobType::Size(void const* data)
{
    return kBlobCountSize + Load<std::uint32_t>(data);
}

void BinaryBlobType::Init(void* data)
{
    Store<std::uint32_t>(data, 0);
}

HRESULT BinaryBlobType::Write(void const* data, IBinOutStream* stream)
{
    const std::uint32_t count = Load<std::uint32_t>(data);
    stream->WriteWord32(count);
    return stream->WriteBytes(static_cast<unsigned char const*>(data) + kBlobCountSize, count);
}

HRESULT BinaryBlobType::Read(IBinInStream* stream, void* data, unsigned int room)
{
    unsigned int count = 0;
    // A missing length fails outright, with nothing to pass over.
    if (FAILED(stream->ReadWord32(&count)))
        return E_FAIL;
    // Checking room against 4 first keeps room - 4 from wrapping. With room 20, a count of 16
    // fits, while a count of 17 is refused after its 17 bytes are skipped.
    if (room < kBlobCountSize || count > room - kBlobCountSize)
        return Refuse(stream, count);
    Store<std::uint32_t>(data, count);
    return stream->ReadBytes(static_cast<unsigned char*>(data) + kBlobCountSize, count);
}

void BinaryBlobType::StreamAsText(std::ostream& os, void const* data)
{
    const std::uint32_t count = Load<std::uint32_t>(data);
    os << "Binary Blob: " << count << " bytes:";
    WriteHexBytes(os, static_cast<unsigned char const*>(data) + kBlobCountSize, count);
}

// ---- interface pointers

unsigned int InterfacePtr::Copy(void* dest, void const* src)
{
    // The copy takes its own reference, so Destroy can release the source and the destination
    // separately.
    IUnknown* object = LoadInterface(src);
    if (object)
        object->AddRef();
    Store(dest, object);
    return sizeof object;
}

unsigned int InterfacePtr::Size(void const*)
{
    return sizeof(IUnknown*);
}

void InterfacePtr::Destroy(void* data)
{
    if (IUnknown* object = LoadInterface(data))
        object->Release();
}

HRESULT InterfacePtr::Write(void const*, IBinOutStream*)
{
    // Live pointers are not persisted: nothing is written, and Read leaves the slot untouched.
    return S_OK;
}

HRESULT InterfacePtr::Read(IBinInStream*, void*, unsigned int)
{
    return S_OK;
}

void InterfacePtr::StreamAsText(std::ostream& os, void const* data)
{
    os << static_cast<void const*>(LoadInterface(data));
}

HRESULT IAutoADIStringPtr::Write(void const* data, IBinOutStream* stream)
{
    return stream->WriteADIString(Load<ICAFString*>(data));
}

HRESULT IAutoADIStringPtr::Read(IBinInStream* stream, void* data, unsigned int)
{
    ICAFString* text = nullptr;
    const HRESULT hr = stream->ReadADIString(&text);
    Store(data, text);
    return hr;
}

// Text read from a file must show whatever it holds: a lone surrogate shows as U+FFFD.
void IAutoADIStringPtr::StreamAsText(std::ostream& os, void const* data)
{
    const String text(Load<ICAFString*>(data));
    os << '"' << text::EncodeUtf8Replacing(text.A) << '"';
}

HRESULT PersistObjPtr::Write(void const* data, IBinOutStream* stream)
{
    return stream->WriteObject(Load<IPersistObject*>(data));
}

HRESULT PersistObjPtr::Read(IBinInStream* stream, void* data, unsigned int)
{
    COMPtr<IUnknown> object;
    const HRESULT hr = stream->ReadObject(object.Receive());
    COMQPtr<IPersistObject> persist(object);
    // The slot receives the pointer detached from persist together with its reference; hr is the
    // result of the read itself.
    Store(data, persist.Detach());
    return hr;
}

// ---- the dictionary

TypeDictionary& TypeDictionary::GetInstance()
{
    static TypeDictionary dictionary;
    return dictionary;
}

TypeDictionary::TypeDictionary() : mHandlers(16, 0, 16, true, false)
{
    // Slot 0 stands for kDT_None and holds null, so type numbers line up with slot indexes.
    mHandlers.Add(static_cast<TypeHandler*>(nullptr));
    AddType(new SimpleType<unsigned int, kDT_Uint32>());
    AddType(new SimpleType<int, kDT_Int32>());
    AddType(new SimpleType<double, kDT_Double>());
    AddType(new IAutoADIStringPtr());
    AddType(new BinaryBlobType());
    AddType(new DynamicId());
    AddType(new SimpleStruct<tagRECT, kDT_Rect>());
    AddType(new SimpleStruct<SIZE, kDT_Size>());
    AddType(new CAFIdType());
    AddType(new PersistObjPtr());
    AddType(new InterfacePtr());
}

TypeHandler* TypeDictionary::GetHandler(DictionaryDataType type) const
{
    KS_ASSERT_TEXT(type < mHandlers.Count(), "i < mCount");
    return mHandlers[type];
}

void TypeDictionary::AddType(TypeHandler* handler)
{
    const unsigned int type = handler->Type();
    // Types may arrive in any order. In the constructor the string type (7) comes when only slots
    // 0 to 3 exist, so its slot is made through SetOrAdd before SetAt stores the handler.
    if (type >= mHandlers.Count())
        mHandlers.SetOrAdd(type) = nullptr;
    mHandlers.SetAt(type, handler);
}

} // namespace CAF
