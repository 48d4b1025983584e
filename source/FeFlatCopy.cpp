/*
 * Builds a flat copy of a fixture document piece by piece and turns it back into a class. The
 * Writer, handed to fields::PutPiece, appends each number's raw bytes to one growing buffer and
 * each text to a vector. It feeds the same values into the mixer, so the finished copy's hash is
 * the fingerprint. The Reader walks the buffer and the texts with two cursors, rebuilding a
 * FixtureDocument for MakeClass. The read order here must match the write order in fields field by
 * field, and type by type.
 */
#include "source/FeFlatCopy.h"

#include "Base/Assert.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "source/FeFingerprint.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Fe {

// Every number in the bytes of its own type, every text shared, and all of
// them mixed as the fingerprint mixes them.
struct FlatCopy::Writer {
    // The copy being filled; its buffer, text list and mixer are all written through this
    // reference.
    FlatCopy& copy;

    template <class T>
    void Number(T value)
    {
        copy.mMixer.Number(value);
        // The raw bytes of the value, so the reader must read it back with exactly the same type.
        Append(&value, sizeof value);
    }
    void Bytes(void const* bytes, std::size_t count)
    {
        copy.mMixer.Bytes(bytes, count);
        Append(bytes, count);
    }
    void Append(void const* bytes, std::size_t count)
    {
        // Written as room minus used, so the test cannot overflow; Grow runs only when the
        // remaining room is short.
        if (copy.mRoom - copy.mUsed < count)
            copy.Grow(count);
        std::memcpy(copy.mBytes.get() + copy.mUsed, bytes, count);
        copy.mUsed += count;
    }
    void Text(CAF::String const& text)
    {
        copy.mMixer.Text(text);
        // Texts never enter the byte buffer. They are kept in order, and the reader takes them
        // back by position.
        copy.mTexts.push_back(text);
    }
};

// Reads the fields back in the order the writer put them (Fe::fields).
class FlatCopy::Reader {
public:
    explicit Reader(FlatCopy const& copy) : mCopy(copy) {}

    void ReadInto(FixtureDocument& fixture)
    {
        fixture.mGuid = Guid();
        // Counts come before their elements: the history is resized to the stored count and each
        // entry is filled in place.
        fixture.mGuidHistory.resize(Number<std::size_t>());
        for (sys::ClassId& id : fixture.mGuidHistory)
            id = Guid();
        // The owner is stored as a byte count followed by that many bytes, not as a shared text.
        fixture.mOwner.resize(Number<std::size_t>());
        Bytes(fixture.mOwner.data(), fixture.mOwner.size());
        fixture.mName = Text();
        fixture.mManufacturer = Text();
        for (auto modes = Number<unsigned int>(); modes > 0; --modes)
            fixture.mModes.Add(ReadMode().release());
        for (auto wheels = Number<std::size_t>(); wheels > 0; --wheels)
            fixture.mWheels.push_back(ReadList());
        // Both cursors must end exactly at the ends; otherwise the read order disagrees with the
        // write order.
        KS_ASSERT(mAt == mCopy.mUsed && mText == mCopy.mTexts.size());
    }

private:
    template <class T>
    T Number()
    {
        T value;
        Bytes(&value, sizeof value);
        return value;
    }
    void Bytes(void* bytes, std::size_t count)
    {
        // Written as used minus position, so reading past the end trips the assertion instead of
        // wrapping.
        KS_ASSERT(count <= mCopy.mUsed - mAt);
        std::memcpy(bytes, mCopy.mBytes.get() + mAt, count);
        mAt += count;
    }
    CAF::String const& Text()
    {
        KS_ASSERT(mText < mCopy.mTexts.size());
        return mCopy.mTexts[mText++];
    }
    sys::ClassId Guid()
    {
        _GUID guid;
        Bytes(&guid, sizeof guid);
        return sys::ClassId(guid);
    }

    std::unique_ptr<Mode> ReadMode()
    {
        auto mode = std::make_unique<Mode>(Text());
        // Per macro: the text it was held by, its own name, a state count, then a type and a value
        // for each state.
        for (auto macros = Number<std::size_t>(); macros > 0; --macros) {
            // Held by its name, which follows.
            Text();
            lxe::FixtureMacro macro;
            macro.SetName(Text());
            for (auto states = Number<std::size_t>(); states > 0; --states) {
                // The type goes into a local first because the order in which arguments are
                // evaluated is unspecified; reading both as arguments could swap them.
                const auto type = lxe::AttributeType(Number<std::uint32_t>());
                macro.Add(lxe::AttributeState(type, Number<lxe::AttributeValue>()));
            }
            mode->mMacros.Add(macro);
        }
        mode->mNumChannels = Number<std::uint32_t>();
        for (auto cells = Number<unsigned int>(); cells > 0; --cells)
            mode->mCells.Add(ReadCell().release());
        return mode;
    }

    std::unique_ptr<Cell> ReadCell()
    {
        CAF::String const& name = Text();
        // The name is read into a local first for the same reason: the cell's two fields must be
        // consumed name first, then the number.
        auto cell = std::make_unique<Cell>(name, Number<std::uint32_t>());
        for (auto attributes = Number<std::size_t>(); attributes > 0; --attributes)
            ReadAttribute(cell->mAttributes.push_back(Attribute(lxe::AttributeType(Number<std::uint32_t>()))));
        return cell;
    }

    void ReadAttribute(Attribute& attribute)
    {
        attribute.mValues = ReadList();
        attribute.mWheelRef = Text();
        attribute.mDescription = Text();
        attribute.mRangeStart = Number<int>();
        attribute.mRangeEnd = Number<int>();
        attribute.mNumChannels = Number<int>();
        attribute.mCoarse = Number<int>();
        attribute.mFine = Number<int>();
    }

    AttributeValuesList ReadList()
    {
        AttributeValuesList list;
        list.mName = Text();
        list.mLowValue = Number<std::uint16_t>();
        list.mHighValue = Number<std::uint16_t>();
        const auto count = Number<std::size_t>();
        // Reserves the stored count, then reads ranges until that many are held; a count of zero
        // gives an empty list.
        list.mRanges.reserve(count);
        while (list.mRanges.size() < count)
            list.mRanges.push_back(ReadRange());
        return list;
    }

    lxe::AttrValueRange ReadRange()
    {
        CAF::String const& description = Text();
        const auto low = Number<unsigned short>();
        lxe::AttrValueRange range(low, Number<unsigned short>(), description);
        // The colour is always stored, so it is read even when unused, keeping the cursor aligned.
        const bool coloured = Number<bool>();
        const auto colour = Number<std::uint32_t>();
        if (coloured)
            range.SetColour(utl::Colour(colour));
        range.SetCefCommand(lxe::ChannelFunctionCommandType(Number<std::uint32_t>()));
        range.SetInvert(Number<bool>());
        return range;
    }

    FlatCopy const& mCopy;
    std::size_t mAt = 0;
    std::size_t mText = 0;
};

// The buffer starts with the byte room of the size hint and the text list reserves its text count;
// a low hint only costs growth later.
FlatCopy::FlatCopy(fields::Size const& room) : mBytes(new char[room.bytes]), mRoom(room.bytes)
{
    mTexts.reserve(room.texts);
}

// Twice the room, as a vector grows.
void FlatCopy::Grow(std::size_t count)
{
    // Example: with 100 used and 100 room, needing 30 more grows to 200; needing 250 more grows to
    // 350.
    const std::size_t room = std::max(mUsed + count, 2 * mRoom);
    std::unique_ptr<char[]> bytes(new char[room]);
    // Only the used bytes are carried over into the new buffer.
    std::memcpy(bytes.get(), mBytes.get(), mUsed);
    mBytes = std::move(bytes);
    mRoom = room;
}

bool FlatCopy::TakeMore(FixtureDocument const& fixture, std::chrono::steady_clock::time_point until)
{
    // Calls after completion change nothing and report true.
    if (IsWhole())
        return true;
    Writer writer{*this};
    // The clock is checked after each piece, so every call takes at least one piece even when
    // `until` has passed. mAt keeps the position between calls.
    while (fields::PutPiece(writer, fixture, mAt)) {
        if (std::chrono::steady_clock::now() >= until)
            break;
    }
    if (!IsWhole())
        return false;
    // Counted once, on the call that completes the copy, just as Fingerprint counts each one it
    // takes.
    CountFingerprint();
    return true;
}

lxe::FixtureClass* FlatCopy::MakeClass() const
{
    KS_ASSERT(IsWhole());
    // The document built here has nothing of Qt's, which is what lets this run off the window's
    // thread.
    FixtureDocument fixture;
    Reader(*this).ReadInto(fixture);
    return fixture.ToFixtureClass();
}

} // namespace Fe
