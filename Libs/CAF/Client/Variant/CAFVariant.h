#pragma once

#include "CAF/Client/Variant/CAFTypes.h"
#include "CAF/String/CAFString.h"

#include <cstdint>
#include <iosfwd>

// The framework's plain tagged value, as it passes through interfaces: the type
// word (low 16 bits the DictionaryDataType, bit 31 set when there is no
// value) and the payload as the type's handler lays it out.
struct CAFVariantRep {
    static constexpr std::uint32_t kNoValue = 0x80000000u;
    static constexpr unsigned int kPayloadSize = 20;

    std::uint32_t mType = kDT_None;
    alignas(4) unsigned char mData[kPayloadSize] = {};
};
static_assert(sizeof(CAFVariantRep) <= 24, "a variant takes at most 24 bytes");

namespace CAF {

class InStream;
class OutStream;

// A CAFVariantRep that owns its payload (an interface pointer's reference, a
// string): destroyed with it, copied with it. Rectangles do not fit a variant,
// and blobs are made only by reading one.
class Variant : public CAFVariantRep {
public:
    Variant() = default;
    Variant(DictionaryDataType type, void const* value);
    Variant(Variant const& other);
    Variant& operator=(Variant const& other);
    ~Variant();

    // The handler's Copy or Destroy; nothing for type 0.
    static void Copy(DictionaryDataType type, void* dest, void const* src);
    static void Destroy(DictionaryDataType type, void* data);
    // How every setter changes a CAFVariantRep: the old payload is destroyed,
    // then the new type is stored and its value copied.
    static void Assign(CAFVariantRep& rep, DictionaryDataType type, void const* value);

    // u16 1, the type word, then the payload as its handler writes it.
    HRESULT Write(OutStream& stream) const;
    // Replaces the value by the one in the stream. A type the dictionary does
    // not know, or a payload larger than a variant, is refused: the variant is
    // left without value and E_FAIL returned.
    HRESULT Read(InStream& stream);

    // Types 1 to 5 and 7 compare by value (no value counting as 0 or the empty
    // string); values of other types are never equal, not even to themselves.
    bool operator==(Variant const& other) const;
    bool operator!=(Variant const& other) const { return !(*this == other); }

    static void StreamData(std::ostream& os, DictionaryDataType type, void const* data);
    void StreamStringRep(std::ostream& os) const;

    DictionaryDataType GetType() const { return static_cast<DictionaryDataType>(mType & 0xFFFFu); }
    bool HasValue() const { return (mType & kNoValue) == 0; }

    // The type must match; no value gives 0 or the empty string.
    std::uint32_t AsUint32() const;
    std::int32_t AsInt32() const;
    double AsDouble() const;
    std::uint32_t AsCAFId() const;
    std::uint16_t AsDynId() const;
    String AsString() const;

private:
    static void DestroyPayload(CAFVariantRep& rep);
    template <class T>
    T ValueOr(T none) const;
};

} // namespace CAF
