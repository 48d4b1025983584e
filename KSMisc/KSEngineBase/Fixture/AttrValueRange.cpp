/*
 * Describes one DMX value range of an attribute: its low and high level, a description, an
 * optional colour, a channel function command and an invert flag. A range is built directly, read
 * from a versioned binary record or read from a JSON object, and it is written back to either
 * form. The binary writer always writes version 4 with every field. The reader accepts versions 1
 * to 4 and reads each later field only from the version that added it.
 */
#include "KSEngineBase/Fixture/AttrValueRange.h"

#include "KSEngineBase/Fixture/RecordIO.h"
#include "KSEngineBase/Fixture/Utf8Text.h"
#include "json++/cjj.h"

namespace lxe {
namespace {

// Version 1 holds the levels and description; colour came with 2, the command with 3 and the
// invert flag with 4.
constexpr std::uint32_t kRecordVersion = 4;
constexpr std::uint32_t kFirstColourVersion = 2;
constexpr std::uint32_t kFirstCommandVersion = 3;
constexpr std::uint32_t kFirstInvertVersion = 4;

constexpr char kDmxLoKey[] = "DmxLo";
constexpr char kDmxHiKey[] = "DmxHi";
constexpr char kDescriptionKey[] = "Description";
constexpr char kColourKey[] = "Colour";
constexpr char kCefCommandKey[] = "CefCommand";
constexpr char kInvertKey[] = "Invert";

} // namespace

// Only the description is set here; the other members take their declared defaults.
AttrValueRange::AttrValueRange() : mDescription("Invalid")
{
}

AttrValueRange::AttrValueRange(unsigned short dmxLo, unsigned short dmxHi, ChannelFunctionCommandType command)
    : mDmxLo(dmxLo), mDmxHi(dmxHi), mCefCommand(command)
{
}

AttrValueRange::AttrValueRange(unsigned short dmxLo, unsigned short dmxHi, CAF::String const& description)
    : mDescription(description), mDmxLo(dmxLo), mDmxHi(dmxHi)
{
}

AttrValueRange::AttrValueRange(unsigned short dmxLo, unsigned short dmxHi, CAF::String const& description,
                               utl::Colour& colour)
    : mDescription(description), mDmxLo(dmxLo), mDmxHi(dmxHi), mColour(colour)
{
}

AttrValueRange::AttrValueRange(CAF::InStream& in)
{
    Read(in);
}

AttrValueRange::AttrValueRange(jsonxx::Object const& json)
{
    using namespace jsonxx::cjj;
    // The Next calls ask for the keys in the same order that ToJson appends them.
    InOrder members(json);
    const jsonxx::Value* command = members.Next(kCefCommandKey);
    const jsonxx::Value* colourText = members.Next(kColourKey);
    const jsonxx::Value* description = members.Next(kDescriptionKey);
    const jsonxx::Value* hi = members.Next(kDmxHiKey);
    const jsonxx::Value* lo = members.Next(kDmxLoKey);
    const jsonxx::Value* invert = members.Next(kInvertKey);
    // Levels and description go through Required; colour, command and invert keep their defaults
    // when absent or of another type.
    mDmxLo = RoundedTo<std::uint16_t>(Required<jsonxx::Number>(lo));
    mDmxHi = RoundedTo<std::uint16_t>(Required<jsonxx::Number>(hi));
    mDescription = CAF::String(Required<jsonxx::String>(description));
    // Colour text from outside is checked: a malformed colour counts as none.
    utl::Colour colour;
    if (auto const* text = As<jsonxx::String>(colourText);
        text != nullptr && utl::Colour::ParseWeb(*text, colour))
        mColour = colour;
    if (auto const* number = As<jsonxx::Number>(command))
        mCefCommand = ChannelFunctionCommandType(TruncatedTo<std::int32_t>(*number));
    if (auto const* flag = As<jsonxx::Boolean>(invert))
        mInvert = *flag;
}

void AttrValueRange::Read(CAF::InStream& in)
{
    const std::uint32_t version = record::ReadU32(in);
    // Versions outside 1 to 4 are refused through record::RefuseRecord.
    if (version < 1 || version > kRecordVersion)
        record::RefuseRecord();
    mDmxLo = record::ReadU16(in);
    mDmxHi = record::ReadU16(in);
    mDescription = record::ReadString(in);
    // Reset so that a version 1 record, or a zero colour flag, leaves no colour from an earlier
    // read.
    mColour.reset();
    // A nonzero 32-bit flag precedes the colour word; after a zero flag, no colour word follows.
    if (version >= kFirstColourVersion && record::ReadU32(in) != 0)
        mColour = utl::Colour(record::ReadU32(in));
    if (version >= kFirstCommandVersion)
        mCefCommand = ChannelFunctionCommandType(static_cast<std::int32_t>(record::ReadU32(in)));
    if (version >= kFirstInvertVersion)
        mInvert = record::ReadFlag(in);
}

void AttrValueRange::Write(CAF::OutStream& out) const
{
    record::WriteU32(out, kRecordVersion);
    record::WriteU16(out, mDmxLo);
    record::WriteU16(out, mDmxHi);
    record::WriteString(out, mDescription);
    // Mirrors Read at version 4: flag, the colour word only when set, then the command and invert
    // flag.
    record::WriteU32(out, mColour ? 1 : 0);
    if (mColour)
        record::WriteU32(out, mColour->Value());
    record::WriteU32(out, static_cast<std::uint32_t>(mCefCommand));
    record::WriteFlag(out, mInvert);
}

// In key order, so that each member is appended.
void AttrValueRange::ToJson(jsonxx::Object& json) const
{
    json.import(kCefCommandKey, static_cast<std::int32_t>(mCefCommand));
    // An unset colour is left out, which the JSON reader treats as no colour.
    if (mColour)
        json.import(kColourKey, mColour->AsWeb());
    json.import(kDescriptionKey, ToUtf8(mDescription));
    json.import(kDmxHiKey, mDmxHi);
    json.import(kDmxLoKey, mDmxLo);
    json.import(kInvertKey, mInvert);
}

bool AttrValueRange::operator==(AttrValueRange const& other) const
{
    // Levels, description, invert flag and colour take part in the comparison.
    return mDmxLo == other.mDmxLo && mDmxHi == other.mDmxHi && mDescription == other.mDescription
        && mInvert == other.mInvert && mColour == other.mColour;
}

utl::Colour AttrValueRange::GetColour() const
{
    // An unset colour returns black, so through this call an unset colour cannot be told apart
    // from black.
    return mColour.value_or(utl::Colour::Black);
}

void AttrValueRange::SetColour(utl::Colour colour)
{
    mColour = colour;
}

} // namespace lxe
