/*
 * Implements the ownership rules of Variant by sending every payload operation to the TypeHandler
 * that TypeDictionary holds for the low 16 bits of the type word; type 0 has no handler, so it
 * carries nothing. Construction, assignment, Read and destruction all destroy the old payload
 * through DestroyPayload before a new one is stored, and only while bit 31 is clear. The stream
 * form is a u16 version, the u32 type word, then the payload as the handler writes it. The typed
 * accessors copy the payload bytes out with memcpy and give a default when there is no value.
 */
#include "CAF/Client/Variant/CAFVariant.h"

#include "Base/Assert.h"
#include "CAF/CAFCore/Persist/CAFStreams.h"

#include <cstring>
#include <ostream>

namespace CAF {
namespace {

constexpr unsigned short kVariantVersion = 1;

TypeHandler* HandlerOf(DictionaryDataType type)
{
    // kDT_None is never looked up, so each caller of HandlerOf treats type 0 as having nothing to
    // copy, destroy, write or print.
    return type == kDT_None ? nullptr : TypeDictionary::GetInstance()[type];
}

} // namespace

Variant::Variant(DictionaryDataType type, void const* value)
{
    // A blob is only ever made by reading one from a stream.
    KS_ASSERT_TEXT(type != kDT_BinaryBlob, "data_type != kDT_BinaryBlob");
    Assign(*this, type, value);
}

Variant::Variant(Variant const& other) : CAFVariantRep()
{
    // The base constructor has already zeroed mData, so the handler copies into clean bytes. The
    // no-value bit is copied along with the type word, so an empty variant stays empty.
    mType = other.mType;
    if (HasValue())
        Copy(GetType(), mData, other.mData);
}

Variant& Variant::operator=(Variant const& other)
{
    // Without this check, self-assignment would destroy the payload and then copy from the
    // destroyed bytes.
    if (this != &other) {
        DestroyPayload(*this);
        // Zeroing gives the handler the same blank payload it would get in a new variant.
        std::memset(mData, 0, sizeof mData);
        mType = other.mType;
        if (HasValue())
            Copy(GetType(), mData, other.mData);
    }
    return *this;
}

Variant::~Variant()
{
    DestroyPayload(*this);
}

void Variant::Copy(DictionaryDataType type, void* dest, void const* src)
{
    if (TypeHandler* handler = HandlerOf(type))
        handler->Copy(dest, src);
}

void Variant::Destroy(DictionaryDataType type, void* data)
{
    if (TypeHandler* handler = HandlerOf(type))
        handler->Destroy(data);
}

void Variant::DestroyPayload(CAFVariantRep& rep)
{
    // The type word 0x80000007 has bit 31 set, so nothing is destroyed. The word 0x00000007 is
    // masked to type 7 and goes to that type's handler.
    if ((rep.mType & kNoValue) == 0)
        Destroy(static_cast<DictionaryDataType>(rep.mType & 0xFFFFu), rep.mData);
}

void Variant::Assign(CAFVariantRep& rep, DictionaryDataType type, void const* value)
{
    DestroyPayload(rep);
    // The type is stored without the no-value bit, so after Assign the variant counts as holding a
    // value, even for kDT_None.
    rep.mType = type;
    if (TypeHandler* handler = HandlerOf(type)) {
        KS_ASSERT(handler->Size(value) <= sizeof rep.mData);
        handler->Copy(rep.mData, value);
    }
}

HRESULT Variant::Write(OutStream& stream) const
{
    IBinOutStream* out = stream.GetStream();
    out->WriteWord16(kVariantVersion);
    out->WriteWord32(mType);
    // A typed variant with no value writes only the version and the type word. Bit 31 in that word
    // tells Read not to expect a payload.
    TypeHandler* handler = HasValue() ? HandlerOf(GetType()) : nullptr;
    if (handler)
        return handler->Write(mData, out);
    return out->StreamState();
}

// The previous payload is destroyed first: reading into a variant that holds
// a string or an interface must not leak it.
HRESULT Variant::Read(InStream& stream)
{
    IBinInStream* in = stream.GetStream();
    DestroyPayload(*this);
    std::memset(mData, 0, sizeof mData);
    unsigned short version = 0;
    in->ReadWord16(&version);
    std::uint32_t type = kDT_None;
    in->ReadWord32(&type);
    // Only the low 16 bits are checked against the dictionary. If the dictionary held 9 types, a
    // word whose low half is 12 would be refused before any payload is read.
    if ((type & 0xFFFFu) >= TypeDictionary::GetInstance().Count()) {
        mType = kDT_None;
        return E_FAIL;
    }
    // The high bits are kept as read, so a no-value word read from the stream leaves the payload
    // unread and zeroed.
    mType = type;
    TypeHandler* handler = HasValue() ? HandlerOf(GetType()) : nullptr;
    if (!handler)
        return in->StreamState();
    const HRESULT hr = handler->Read(in, mData, sizeof mData);
    // On a failed read the type is kept but the value is dropped, so GetType still reports the
    // type in the stream.
    if (FAILED(hr)) {
        DestroyPayload(*this);
        mType |= kNoValue;
    }
    return hr;
}

template <class T>
T Variant::ValueOr(T none) const
{
    if (!HasValue())
        return none;
    T value;
    // The payload is a byte array aligned to 4, so memcpy is used rather than a cast. A double
    // takes the first 8 of its 20 bytes.
    std::memcpy(&value, mData, sizeof value);
    return value;
}

bool Variant::operator==(Variant const& other) const
{
    // GetType ignores bit 31. An empty kDT_Uint32 therefore has the same type as one holding 0,
    // and ValueOr makes the two equal.
    if (GetType() != other.GetType())
        return false;
    switch (GetType()) {
    case kDT_Uint32:
    case kDT_Int32:
    case kDT_CAFId: return ValueOr<std::uint32_t>(0) == other.ValueOr<std::uint32_t>(0);
    case kDT_Double: return ValueOr<double>(0.0) == other.ValueOr<double>(0.0);
    case kDT_DynamicId: return ValueOr<std::uint16_t>(0) == other.ValueOr<std::uint16_t>(0);
    case kDT_IAutoADIStringPtr: return AsString() == other.AsString();
    default: return false;
    }
}

void Variant::StreamData(std::ostream& os, DictionaryDataType type, void const* data)
{
    if (TypeHandler* handler = HandlerOf(type))
        handler->StreamAsText(os, data);
}

void Variant::StreamStringRep(std::ostream& os) const
{
    StreamData(os, GetType(), mData);
}

std::uint32_t Variant::AsUint32() const
{
    KS_ASSERT_TEXT(GetType() == kDT_Uint32, "GetType() == kDT_Uint32");
    return ValueOr<std::uint32_t>(0);
}

std::int32_t Variant::AsInt32() const
{
    KS_ASSERT_TEXT(GetType() == kDT_Int32, "GetType() == kDT_Int32");
    return ValueOr<std::int32_t>(0);
}

double Variant::AsDouble() const
{
    KS_ASSERT_TEXT(GetType() == kDT_Double, "GetType() == kDT_Double");
    return ValueOr<double>(0.0);
}

std::uint32_t Variant::AsCAFId() const
{
    KS_ASSERT_TEXT(GetType() == kDT_CAFId, "GetType() == kDT_CAFId");
    return ValueOr<std::uint32_t>(0);
}

std::uint16_t Variant::AsDynId() const
{
    KS_ASSERT_TEXT(GetType() == kDT_DynamicId, "GetType() == kDT_DynamicId");
    return ValueOr<std::uint16_t>(0);
}

String Variant::AsString() const
{
    KS_ASSERT_TEXT(GetType() == kDT_IAutoADIStringPtr, "GetType() == kDT_IAutoADIStringPtr");
    // With no value the String is built from nullptr.
    return String(ValueOr<ICAFString*>(nullptr));
}

} // namespace CAF
