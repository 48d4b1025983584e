// Adjuster: the value as a variant of the data type's form, and back.

#include "Adjusters/Adjuster.h"

#include "Base/Assert.h"

#include <cmath>
#include <cstring>

namespace {

// The low 16 bits of the type word hold the data type.
constexpr std::uint32_t kTypeMask = 0xFFFFu;
// A set top bit marks a type word without a value.
constexpr std::uint32_t kNoValueBit = 0x80000000u;

DictionaryDataType TypeOf(CAFVariantRep const& rep)
{
    return static_cast<DictionaryDataType>(rep.mType & kTypeMask);
}

bool CarriesValue(CAFVariantRep const& rep)
{
    return (rep.mType & kNoValueBit) == 0;
}

template <class T>
CAF::Variant Make(DictionaryDataType type, T value)
{
    return CAF::Variant(type, &value);
}

// A type word without a form: type 0, every payload byte 0xFF.
CAF::Variant Formless()
{
    CAF::Variant v;
    std::memset(v.mData, 0xFF, sizeof v.mData);
    return v;
}

// Copies type word and payload; a counted payload gains a reference.
void CopyInto(CAFVariantRep& to, CAFVariantRep const& from)
{
    to.mType = from.mType;
    // Only a typed word that carries a value gets a typed copy; otherwise the payload bytes are
    // copied raw.
    if (CarriesValue(from) && TypeOf(from) != 0)
        CAF::Variant::Copy(TypeOf(from), to.mData, from.mData);
    else
        std::memcpy(to.mData, from.mData, sizeof to.mData);
}

} // namespace

CAF::Variant Adjuster::GetValue() const
{
    KS_ASSERT(mDataType != kNullMsgDataType);
    switch (mDataType) {
    case kStringMsgDataType: {
        const CAF::String text = Str();
        return Make(kDT_IAutoADIStringPtr, text.GetADIStringINoAddRef());
    }
    // Double-based kinds are converted on the way out. For example, the one-based kind with
    // Value() 5 gives Int32 4.
    case kIntMsgDataType: return Make(kDT_Int32, DoubleToInt(Value()));
    case kDoubleMsgDataType: return Make(kDT_Double, Value());
    case kDiscreteMsgDataType: {
        unsigned int value = 0;
        GetVal(&value);
        return Make(kDT_Uint32, value);
    }
    case kIndexMsgDataType: {
        unsigned int index = 0;
        GetIndex(&index);
        return Make(kDT_Uint32, index);
    }
    // GetAsFraction is not const, hence the cast.
    case kFractionMsgDataType: return Make(kDT_Double, const_cast<Adjuster*>(this)->GetAsFraction());
    case kOneBasedIntMsgDataType: return Make(kDT_Int32, DoubleToInt(Value() - 1));
    default: return Formless();
    }
}

void Adjuster::SetValue(CAF::Variant const& value)
{
    // Type 0 clears mHasValue but leaves the stored value as it is.
    if (value.GetType() == 0) {
        mHasValue = false;
        return;
    }
    KS_ASSERT(mDataType != kNullMsgDataType);
    switch (mDataType) {
    case kStringMsgDataType: Set(value.AsString(), false); break;
    case kIntMsgDataType: SetValue(static_cast<double>(value.AsInt32()), false); break;
    case kDoubleMsgDataType: SetValue(value.HasValue() ? value.AsDouble() : 0.0, false); break;
    case kDiscreteMsgDataType: SetVal(value.AsUint32()); break;
    case kIndexMsgDataType: SetIndex(value.AsUint32()); break;
    case kFractionMsgDataType: SetAsPercentage(value.HasValue() ? value.AsDouble() : 0.0, false); break;
    case kOneBasedIntMsgDataType:
        // Without a value the one-based form stands for the stored 1.
        SetValue(value.HasValue() ? static_cast<double>(value.AsInt32()) + 1 : 1.0, false);
        break;
    default: break;
    }
}

HRESULT Adjuster::SetValue(CAFVariantRep const* value)
{
    CAF::Variant owned;
    // Working on a copy leaves the caller's rep as it was.
    CopyInto(owned, *value);
    SetValue(owned);
    return S_OK;
}

HRESULT Adjuster::GetValue(CAFVariantRep* out)
{
    const CAF::Variant value = static_cast<const Adjuster*>(this)->GetValue();
    // The old payload of out is destroyed first so that a counted payload already in it is not
    // kept alive by being overwritten.
    if (CarriesValue(*out) && TypeOf(*out) != 0)
        CAF::Variant::Destroy(TypeOf(*out), out->mData);
    // out needs its own copy because value ends with this call.
    CopyInto(*out, value);
    return S_OK;
}
