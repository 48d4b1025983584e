#pragma once

// The fields of an editable fixture, every one of them, in one order, each
// text and list behind its length, so that no two documents give the same
// sequence: what a fixture's fingerprint mixes (Fe::Fingerprint) and what its
// flat copy holds (Fe::FlatCopy), which reads them back in this order. A
// field added to a record must join here, or a save would keep the old
// record of a fixture whose only change is that field.
//
// `out` takes numbers (`Number`, an integer of the field's own type), bytes
// (`Bytes`) and texts (`Text`).

#include "source/FeAttribute.h"
#include "source/FeAttributeValuesList.h"
#include "source/FeCell.h"
#include "source/FeFixtureDocument.h"
#include "source/FeMode.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace Fe::fields {

static_assert(sizeof(FixtureDocument) == 176, "put every field of Fe::FixtureDocument");
static_assert(sizeof(Mode) == 120, "put every field of Fe::Mode");
static_assert(sizeof(Cell) == 48, "put every field of Fe::Cell");
static_assert(sizeof(Attribute) == 104, "put every field of Fe::Attribute");
static_assert(sizeof(AttributeValuesList) == 48, "put every field of Fe::AttributeValuesList");
static_assert(sizeof(lxe::AttrValueRange) == 32, "put every field of lxe::AttrValueRange");
static_assert(sizeof(lxe::FixtureMacro) == 32, "put every field of lxe::FixtureMacro");
static_assert(sizeof(lxe::AttributeState) == 8, "put every field of lxe::AttributeState");

// What a flat copy of a document holds: the bytes of its numbers, and its texts.
struct Size {
    std::size_t bytes = 0;
    std::size_t texts = 0;
};

// Mixes what it is given word by word, as MurmurHash64A mixes its input:
// nothing is copied on the way. It counts what a flat copy would hold.
class Mixer {
public:
    template <class T>
    void Number(T value)
    {
        Mix(static_cast<std::uint64_t>(value));
        mSize.bytes += sizeof value;
    }
    void Bytes(void const* bytes, std::size_t count)
    {
        MixBytes(bytes, count);
        mSize.bytes += count;
    }
    void Text(CAF::String const& text)
    {
        const std::uint32_t length = text.Len();
        Mix(length);
        MixBytes(text.A, length * sizeof(*text.A));
        ++mSize.texts;
    }
    std::uint64_t Hash() const
    {
        std::uint64_t hash = mHash;
        hash ^= hash >> kShift;
        hash *= kMultiplier;
        hash ^= hash >> kShift;
        return hash;
    }
    Size const& Counted() const { return mSize; }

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
    void MixBytes(void const* bytes, std::size_t count)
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
    Size mSize;
};

template <class Out>
void PutOwner(Out& out, std::string const& owner)
{
    out.Number(owner.size());
    out.Bytes(owner.data(), owner.size());
}

template <class Out>
void PutGuid(Out& out, sys::ClassId const& id)
{
    out.Bytes(&id.GetGuid(), sizeof(_GUID));
}

template <class Out>
void PutRange(Out& out, lxe::AttrValueRange const& range)
{
    out.Text(range.GetDescription());
    out.Number(range.GetDmxLo());
    out.Number(range.GetDmxHi());
    out.Number(range.HasColour());
    out.Number(range.GetColour().Value());
    out.Number(std::uint32_t(range.GetCefCommand()));
    out.Number(range.IsInverted());
}

template <class Out>
void PutList(Out& out, AttributeValuesList const& list)
{
    out.Text(list.mName);
    out.Number(list.mLowValue);
    out.Number(list.mHighValue);
    out.Number(list.mRanges.size());
    for (lxe::AttrValueRange const& range : list.mRanges)
        PutRange(out, range);
}

template <class Out>
void PutAttribute(Out& out, Attribute const& attribute)
{
    out.Number(std::uint32_t(attribute.mType));
    PutList(out, attribute.mValues);
    out.Text(attribute.mWheelRef);
    out.Text(attribute.mDescription);
    out.Number(attribute.mRangeStart);
    out.Number(attribute.mRangeEnd);
    out.Number(attribute.mNumChannels);
    out.Number(attribute.mCoarse);
    out.Number(attribute.mFine);
}

template <class Out>
void PutCell(Out& out, Cell const& cell)
{
    out.Text(cell.mName);
    out.Number(cell.mIndex);
    out.Number(cell.mAttributes.size());
    for (Attribute const& attribute : cell.mAttributes)
        PutAttribute(out, attribute);
}

// A mode's own fields and its cell count; its cells follow, one by one.
template <class Out>
void PutModeHead(Out& out, Mode const& mode)
{
    out.Text(mode.mName);
    out.Number(mode.mMacros.size());
    for (auto const& [name, macro] : mode.mMacros) {
        out.Text(name);
        out.Text(macro.GetName());
        out.Number(macro.GetStates().size());
        for (lxe::AttributeState const& state : macro.GetStates()) {
            out.Number(std::uint32_t(state.GetType()));
            out.Number(state.GetLevel());
        }
    }
    out.Number(mode.mNumChannels);
    out.Number(mode.GetCellCount());
}

// The identity, the names and the mode count; the modes follow, then the wheels.
template <class Out>
void PutHead(Out& out, FixtureDocument const& fixture)
{
    PutGuid(out, fixture.mGuid);
    out.Number(fixture.mGuidHistory.size());
    for (sys::ClassId const& id : fixture.mGuidHistory)
        PutGuid(out, id);
    PutOwner(out, fixture.mOwner);
    out.Text(fixture.mName);
    out.Text(fixture.mManufacturer);
    out.Number(fixture.GetModeCount());
}

// Where a walk of a document stands: its head, then each mode's head and
// its cells, then the wheel count and each wheel. A walk may stop after any
// piece and go on later, while the document stays as it was.
struct Piece {
    enum Stage { kHead, kModeHead, kCell, kWheelCount, kWheel, kDone };
    Stage stage = kHead;
    unsigned int mode = 0;
    unsigned int cell = 0;
    std::size_t wheel = 0;

    void NextMode(FixtureDocument const& fixture)
    {
        ++mode;
        cell = 0;
        stage = mode < fixture.GetModeCount() ? kModeHead : kWheelCount;
    }
};

// Puts the piece the walk stands at and moves on; false once it is done.
template <class Out>
bool PutPiece(Out& out, FixtureDocument const& fixture, Piece& at)
{
    switch (at.stage) {
    case Piece::kHead:
        PutHead(out, fixture);
        at.mode = 0;
        at.stage = fixture.GetModeCount() > 0 ? Piece::kModeHead : Piece::kWheelCount;
        return true;
    case Piece::kModeHead: {
        Mode const& mode = *fixture.GetMode(at.mode);
        PutModeHead(out, mode);
        if (mode.GetCellCount() > 0)
            at.stage = Piece::kCell;
        else
            at.NextMode(fixture);
        return true;
    }
    case Piece::kCell: {
        Mode const& mode = *fixture.GetMode(at.mode);
        PutCell(out, *mode.GetCell(at.cell));
        if (++at.cell == mode.GetCellCount())
            at.NextMode(fixture);
        return true;
    }
    case Piece::kWheelCount:
        out.Number(fixture.mWheels.size());
        at.stage = fixture.mWheels.empty() ? Piece::kDone : Piece::kWheel;
        return true;
    case Piece::kWheel:
        PutList(out, fixture.mWheels[at.wheel]);
        if (++at.wheel == fixture.mWheels.size())
            at.stage = Piece::kDone;
        return true;
    case Piece::kDone: return false;
    }
    return false;
}

} // namespace Fe::fields
