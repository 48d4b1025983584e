#include "source/FeFingerprint.h"

#include "source/FixtureEditorDataStructures.h"

#include <atomic>
#include <cstring>
#include <string>
#include <type_traits>

namespace Fe {

namespace {

// A field added to a record must join its fingerprint below, or a save would
// keep the old record of a fixture whose only change is that field.
static_assert(sizeof(Fixture) == 192, "fingerprint every field of Fe::Fixture");
static_assert(sizeof(Mode) == 120, "fingerprint every field of Fe::Mode");
static_assert(sizeof(Cell) == 48, "fingerprint every field of Fe::Cell");
static_assert(sizeof(Attribute) == 104, "fingerprint every field of Fe::Attribute");
static_assert(sizeof(AttributeValuesList) == 48, "fingerprint every field of Fe::AttributeValuesList");
static_assert(sizeof(lxe::AttrValueRange) == 32, "fingerprint every field of lxe::AttrValueRange");
static_assert(sizeof(lxe::FixtureMacro) == 32, "fingerprint every field of lxe::FixtureMacro");
static_assert(sizeof(lxe::AttributeState) == 8, "fingerprint every field of lxe::AttributeState");

// The document's fields, every text and list behind its length, so that no
// two documents give the same sequence of words, mixed as they come, word by
// word as MurmurHash64A mixes its input: nothing is copied on the way.
class Fields {
public:
    std::uint64_t Hash() const
    {
        std::uint64_t hash = mHash;
        hash ^= hash >> kShift;
        hash *= kMultiplier;
        hash ^= hash >> kShift;
        return hash;
    }

    template <class T, class = std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>>
    void Put(T value)
    {
        Mix(static_cast<std::uint64_t>(value));
    }
    void Put(CAF::String const& text)
    {
        const std::uint32_t length = text.Len();
        Put(length);
        PutBytes(text.A, length * sizeof(*text.A));
    }
    void Put(std::string const& text)
    {
        Put(text.size());
        PutBytes(text.data(), text.size());
    }
    void Put(sys::ClassId const& id) { PutBytes(&id.GetGuid(), sizeof(_GUID)); }

    void Put(lxe::AttrValueRange const& range)
    {
        Put(range.GetDescription());
        Put(range.GetDmxLo());
        Put(range.GetDmxHi());
        Put(range.HasColour());
        Put(range.GetColour().Value());
        Put(std::uint32_t(range.GetCefCommand()));
        Put(range.IsInverted());
    }
    void Put(AttributeValuesList const& list)
    {
        Put(list.mName);
        Put(list.mLowValue);
        Put(list.mHighValue);
        Put(list.mRanges.size());
        for (lxe::AttrValueRange const& range : list.mRanges)
            Put(range);
    }
    void Put(Attribute const& attribute)
    {
        Put(std::uint32_t(attribute.mType));
        Put(attribute.mValues);
        Put(attribute.mWheelRef);
        Put(attribute.mDescription);
        Put(attribute.mRangeStart);
        Put(attribute.mRangeEnd);
        Put(attribute.mNumChannels);
        Put(attribute.mCoarse);
        Put(attribute.mFine);
    }
    void Put(Cell const& cell)
    {
        Put(cell.mName);
        Put(cell.mIndex);
        Put(cell.mAttributes.size());
        for (Attribute const& attribute : cell.mAttributes)
            Put(attribute);
    }
    void Put(lxe::FixtureMacros const& macros)
    {
        Put(macros.size());
        for (auto const& [name, macro] : macros) {
            Put(name);
            Put(macro.GetName());
            Put(macro.GetStates().size());
            for (lxe::AttributeState const& state : macro.GetStates()) {
                Put(std::uint32_t(state.GetType()));
                Put(state.GetLevel());
            }
        }
    }
    void Put(Mode const& mode)
    {
        Put(mode.mName);
        Put(mode.mMacros);
        Put(mode.mNumChannels);
        Put(mode.GetCellCount());
        for (unsigned int c = 0; c < mode.GetCellCount(); ++c)
            Put(*mode.GetCell(c));
    }

private:
    static constexpr std::uint64_t kMultiplier = 0xc6a4a7935bd1e995ull;
    static constexpr int kShift = 47;

    void Mix(std::uint64_t word)
    {
        word *= kMultiplier;
        word ^= word >> kShift;
        word *= kMultiplier;
        mHash ^= word;
        mHash *= kMultiplier;
    }

    // Whole words, then the rest in one word, zeros after it.
    void PutBytes(void const* bytes, std::size_t count)
    {
        auto const* at = static_cast<char const*>(bytes);
        for (; count >= sizeof(std::uint64_t); count -= sizeof(std::uint64_t), at += sizeof(std::uint64_t)) {
            std::uint64_t word;
            std::memcpy(&word, at, sizeof word);
            Mix(word);
        }
        if (count > 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, at, count);
            Mix(word);
        }
    }

    std::uint64_t mHash = 0x9e3779b97f4a7c15ull;
};

} // namespace

namespace {

std::atomic<std::uint64_t> gFingerprintsTaken{0};

} // namespace

std::uint64_t FingerprintsTaken()
{
    return gFingerprintsTaken.load(std::memory_order_relaxed);
}

std::uint64_t Fingerprint(Fixture const& fixture)
{
    gFingerprintsTaken.fetch_add(1, std::memory_order_relaxed);
    Fields fields;
    fields.Put(fixture.mGuid);
    fields.Put(fixture.mGuidHistory.size());
    for (sys::ClassId const& id : fixture.mGuidHistory)
        fields.Put(id);
    fields.Put(fixture.mOwner);
    fields.Put(fixture.mName);
    fields.Put(fixture.mManufacturer);
    fields.Put(fixture.GetModeCount());
    for (unsigned int m = 0; m < fixture.GetModeCount(); ++m)
        fields.Put(*fixture.GetMode(m));
    fields.Put(fixture.mWheels.size());
    for (AttributeValuesList const& wheel : fixture.mWheels)
        fields.Put(wheel);
    return fields.Hash();
}

} // namespace Fe
