/*
 * Builds, copies, compares and stores one fixture attribute. Every constructor and reader ends by
 * filling an AttributeDefnStruct through MakeDefn. A 16-bit attribute keeps its fine channel in
 * the fine-or-single slot and its coarse channel in the coarse slot. An 8-bit attribute keeps its
 * one channel in the fine-or-single slot. The binary record (Read/Write) and the JSON object
 * (constructor/ToJson) each carry type, name, channels, range and values. Value-list references
 * resolve through the owning set's definition, both when JSON is read and in GetAttributeValues.
 */
#include "KSEngineBase/Fixture/FixtureAttribute.h"

#include "Base/Assert.h"
#include "KSEngineBase/Fixture/FixtureAttributes.h"
#include "KSEngineBase/Fixture/FixtureDefn.h"
#include "KSEngineBase/Fixture/RecordIO.h"
#include "KSEngineBase/Fixture/Utf8Text.h"
#include "json++/cjj.h"

// All five fields count, so two definitions on the same channels but with different ranges are
// unequal.
bool AttributeDefnStruct::operator==(AttributeDefnStruct const& other) const
{
    return mNumChannels == other.mNumChannels && mFineOrSingleChannel == other.mFineOrSingleChannel
        && mCourseChannel == other.mCourseChannel && mDmxLo == other.mDmxLo && mDmxHi == other.mDmxHi;
}

namespace lxe {
namespace {

// Write always stamps version 2; records of version 1 carry no DMX range.
constexpr std::uint32_t kRecordVersion = 2;
constexpr std::uint32_t kFirstRangeVersion = 2;
// Fills both channel slots of an attribute made from a type alone.
constexpr std::uint16_t kNoChannel = 0xFFFF;
constexpr std::uint16_t kHighest8Bit = 255;
constexpr std::uint16_t kHighest16Bit = 65535;

constexpr char kTypeKey[] = "Type";
constexpr char kTypeNameKey[] = "TypeName";
constexpr char kNumberChansKey[] = "NumberChans";
constexpr char kCourseKey[] = "Course";
constexpr char kFineKey[] = "Fine";
constexpr char kValuesKey[] = "Values";
constexpr char kAttrRefKey[] = "AttrRef";
constexpr char kDmxLoKey[] = "DmxLo";
constexpr char kDmxHiKey[] = "DmxHi";
constexpr char kAttrNameKey[] = "AttrName";

// The range an attribute takes when none is stored: the full range of its
// channels (two or more channels count as 16-bit).
std::uint16_t DefaultDmxHi(unsigned int numChannels)
{
    // No channels gives a range of 0..0. One gives 0..255. Two or more give 0..65535.
    if (numChannels == 0)
        return 0;
    return numChannels == 1 ? kHighest8Bit : kHighest16Bit;
}

// The count is narrowed to 8 bits. Note that the fine-or-single channel comes before the coarse
// one.
AttributeDefnStruct MakeDefn(unsigned int numChannels, std::uint16_t fineOrSingle, std::uint16_t coarse,
                             std::uint16_t dmxLo, std::uint16_t dmxHi)
{
    AttributeDefnStruct defn;
    defn.mNumChannels = static_cast<std::uint8_t>(numChannels);
    defn.mFineOrSingleChannel = fineOrSingle;
    defn.mCourseChannel = coarse;
    defn.mDmxLo = dmxLo;
    defn.mDmxHi = dmxHi;
    return defn;
}

// An 8-bit attribute: the channel goes in the fine-or-single slot, coarse is 0, range 0..255.
AttributeDefnStruct Defn8Bit(std::uint16_t channel)
{
    return MakeDefn(1, channel, 0, 0, kHighest8Bit);
}

// Arguments arrive coarse-first but MakeDefn wants fine-first, so they are swapped here.
AttributeDefnStruct Defn16Bit(std::uint16_t coarse, std::uint16_t fine)
{
    return MakeDefn(2, fine, coarse, 0, kHighest16Bit);
}

} // namespace

FixtureAttribute::FixtureAttribute() = default;

// Zero channels with both slots set to kNoChannel; the range is 0..255, not DefaultDmxHi(0). The
// name is the type's text.
FixtureAttribute::FixtureAttribute(AttributeType type)
    : FixtureAttribute(nullptr, type, MakeDefn(0, kNoChannel, kNoChannel, 0, kHighest8Bit), type.ToString())
{
}

FixtureAttribute::FixtureAttribute(AttributeType type, int channel)
    : FixtureAttribute(nullptr, type, Defn8Bit(static_cast<std::uint16_t>(channel)), type.ToString())
{
}

FixtureAttribute::FixtureAttribute(AttributeType type, unsigned short coarse, unsigned short fine,
                                   CAF::String const& name)
    : FixtureAttribute(nullptr, type, Defn16Bit(coarse, fine), name)
{
}

// For numChannels 2, coarse 3, fine 4, the slots get fine 4 and coarse 3. For numChannels 1,
// coarse 5, fine 9, the single channel is 5, the coarse slot is 0 and fine is ignored.
FixtureAttribute::FixtureAttribute(AttributeType type, unsigned int numChannels, unsigned short coarse,
                                   unsigned short fine, CAF::String const& name, unsigned short dmxLo,
                                   unsigned short dmxHi, CAF::String const& valuesRef)
    : mType(type), mName(name), mValuesRef(valuesRef), mUsesValuesRef(valuesRef.Len() > 0)
{
    const auto count = static_cast<std::uint8_t>(numChannels);
    mDefn =
        count == 2 ? MakeDefn(count, fine, coarse, dmxLo, dmxHi) : MakeDefn(count, coarse, 0, dmxLo, dmxHi);
}

// An all-zero definition: no channels, range 0..0, empty name.
FixtureAttribute::FixtureAttribute(FixtureAttributes* owner, AttributeType type)
    : FixtureAttribute(owner, type, AttributeDefnStruct(), CAF::String())
{
    KS_ASSERT(owner != nullptr);
}

FixtureAttribute::FixtureAttribute(FixtureAttributes* owner, AttributeType type, unsigned short channel,
                                   CAF::String const& name)
    : FixtureAttribute(owner, type, Defn8Bit(channel), name)
{
    KS_ASSERT(owner != nullptr);
}

FixtureAttribute::FixtureAttribute(FixtureAttributes* owner, AttributeType type, unsigned short coarse,
                                   unsigned short fine, CAF::String const& name)
    : FixtureAttribute(owner, type, Defn16Bit(coarse, fine), name)
{
    KS_ASSERT(owner != nullptr);
}

// With one channel, second is ignored.
FixtureAttribute::FixtureAttribute(FixtureAttributes* owner, AttributeType type, unsigned int numChannels,
                                   unsigned short first, unsigned short second)
    : mOwner(owner), mType(type)
{
    KS_ASSERT_TEXT(numChannels > 0 && numChannels <= 2, "nChannels > 0 && nChannels <= 2");
    mDefn = numChannels == 1 ? Defn8Bit(first) : Defn16Bit(first, second);
}

FixtureAttribute::FixtureAttribute(FixtureAttributes* owner, CAF::InStream& in) : mOwner(owner)
{
    KS_ASSERT(owner != nullptr);
    Read(in);
}

// The list stays without body until the end: a body of its own is made only
// when no other list is taken.
FixtureAttribute::FixtureAttribute(FixtureAttributes* owner, jsonxx::Object const& json)
    : mOwner(owner), mValues(nullptr)
{
    KS_ASSERT(owner != nullptr);
    using namespace jsonxx::cjj;
    // The keys are asked for in the same sorted order ToJson writes them.
    InOrder members(json);
    const jsonxx::Value* name = members.Next(kAttrNameKey);
    const jsonxx::Value* coarseMember = members.Next(kCourseKey);
    const jsonxx::Value* hi = members.Next(kDmxHiKey);
    const jsonxx::Value* lo = members.Next(kDmxLoKey);
    const jsonxx::Value* fineMember = members.Next(kFineKey);
    const jsonxx::Value* countMember = members.Next(kNumberChansKey);
    const jsonxx::Value* type = members.Next(kTypeKey);
    const jsonxx::Value* values = members.Next(kValuesKey);
    // Type, NumberChans, Course and Fine must be present as numbers. They are rounded, while the
    // DMX range below is truncated.
    mType = RoundedTo<std::uint32_t>(Required<jsonxx::Number>(type));
    const auto count = RoundedTo<std::uint8_t>(Required<jsonxx::Number>(countMember));
    const auto coarse = RoundedTo<std::uint16_t>(Required<jsonxx::Number>(coarseMember));
    const auto fine = RoundedTo<std::uint16_t>(Required<jsonxx::Number>(fineMember));
    // Values is optional, and it is read only when it is an object.
    if (auto const* list = As<jsonxx::Object>(values))
        ReadValues(*list);
    std::uint16_t dmxLo = 0;
    std::uint16_t dmxHi = DefaultDmxHi(count);
    // Once DmxLo is present as a number, DmxHi becomes required. Otherwise the range follows the
    // count, e.g. 0..255 for one channel.
    if (auto const* low = As<jsonxx::Number>(lo)) {
        dmxLo = TruncatedTo<std::uint16_t>(*low);
        dmxHi = TruncatedTo<std::uint16_t>(Required<jsonxx::Number>(hi));
    }
    // Fine always fills the fine-or-single slot, so an 8-bit attribute's channel is taken from
    // Fine; Course lands in the coarse slot whatever the count.
    mDefn = MakeDefn(count, fine, coarse, dmxLo, dmxHi);
    if (auto const* text = As<jsonxx::String>(name))
        mName = CAF::String(*text);
    // Reached when Values was absent or not an object, or when its reference named no list of the
    // definition.
    if (!mValues.HasBody())
        mValues = AttributeValuesList();
}

// "Values": a reference to the definition's list of a name, or a list of its own.
void FixtureAttribute::ReadValues(jsonxx::Object const& values)
{
    // The reference is put in force even when the lookup fails. mOwner was asserted non-null
    // before this is called.
    if (auto const* ref = jsonxx::cjj::Find<jsonxx::String>(values, kAttrRefKey)) {
        SetValuesRef(CAF::String(*ref));
        // The set may have no definition yet; the own list then stays without body and gets an
        // empty body in the constructor.
        FixtureDefn const* defn = mOwner->GetOwner();
        // Copying the found list shares its body.
        AttributeValuesList const* shared = defn ? defn->LookupAttributeValues(mValuesRef) : nullptr;
        if (shared != nullptr)
            mValues = *shared;
    } else {
        // Without AttrRef, the whole object is parsed as the attribute's own list.
        mValues = AttributeValuesList(new AttributeValuesRep(values));
    }
}

FixtureAttribute::FixtureAttribute(FixtureAttributes* owner, AttributeType type,
                                   AttributeDefnStruct const& defn, CAF::String const& name)
    : mOwner(owner), mType(type), mDefn(defn), mName(name)
{
}

FixtureAttribute::FixtureAttribute(FixtureAttribute const& other)
    : mType(other.mType), mDefn(other.mDefn), mName(other.mName), mValues(other.mValues),
      mValuesRef(other.mValuesRef), mUsesValuesRef(other.mUsesValuesRef)
{
}

// Like the copy constructor, this clears owner and extra text. An attribute inside a set that is
// assigned to stops resolving its reference and makes that set's IntegrityTest fail.
FixtureAttribute& FixtureAttribute::operator=(FixtureAttribute const& other)
{
    mOwner = nullptr;
    mType = other.mType;
    mDefn = other.mDefn;
    mName = other.mName;
    mExtraText = CAF::String();
    mValues = other.mValues;
    mValuesRef = other.mValuesRef;
    mUsesValuesRef = other.mUsesValuesRef;
    return *this;
}

void FixtureAttribute::Read(CAF::InStream& in)
{
    // The field order here must match Write exactly, because the record has no keys.
    const std::uint32_t version = record::ReadU32(in);
    // Only versions 1 and 2 are accepted.
    if (version < 1 || version > kRecordVersion)
        record::RefuseRecord();
    mType = record::ReadU32(in);
    mName = record::ReadString(in);
    mExtraText = record::ReadString(in);
    const auto count = static_cast<std::uint8_t>(record::ReadU32(in));
    const auto first = static_cast<std::uint16_t>(record::ReadU32(in));
    const auto second = static_cast<std::uint16_t>(record::ReadU32(in));
    mValuesRef = record::ReadString(in);
    mUsesValuesRef = record::ReadFlag(in);
    // Reset first, so a list from an earlier read does not survive when the record carries none.
    mValues = AttributeValuesList();
    // The own-list flag is stored only when the reference is not in force, just as Write emits it.
    if (!mUsesValuesRef && record::ReadFlag(in)) {
        auto* body = new AttributeValuesRep();
        mValues = AttributeValuesList(body);
        body->Read(in);
    }
    std::uint16_t dmxLo = 0;
    std::uint16_t dmxHi = DefaultDmxHi(count);
    // A version 1 record ends before the range, so the default for its count stands.
    if (version >= kFirstRangeVersion) {
        dmxLo = static_cast<std::uint16_t>(record::ReadU32(in));
        dmxHi = static_cast<std::uint16_t>(record::ReadU32(in));
    }
    // Write stored coarse then fine. For an 8-bit record the first value is the single channel and
    // the coarse slot becomes 0.
    mDefn =
        count == 2 ? MakeDefn(count, second, first, dmxLo, dmxHi) : MakeDefn(count, first, 0, dmxLo, dmxHi);
}

void FixtureAttribute::Write(CAF::OutStream& out) const
{
    record::WriteU32(out, kRecordVersion);
    record::WriteU32(out, mType);
    record::WriteString(out, mName);
    record::WriteString(out, mExtraText);
    record::WriteU32(out, mDefn.mNumChannels);
    // For an 8-bit attribute GetCourseChan returns the single channel, so that channel is written
    // twice.
    record::WriteU32(out, GetCourseChan());
    record::WriteU32(out, mDefn.mFineOrSingleChannel);
    record::WriteString(out, mValuesRef);
    record::WriteFlag(out, mUsesValuesRef);
    // When the reference is in force, the own list is not stored at all.
    if (!mUsesValuesRef) {
        record::WriteFlag(out, mValues.HasBody());
        if (mValues.HasBody())
            mValues.GetRep()->Write(out);
    }
    record::WriteU32(out, mDefn.mDmxLo);
    record::WriteU32(out, mDefn.mDmxHi);
}

// In key order, so that each member is appended.
void FixtureAttribute::ToJson(jsonxx::Object& json) const
{
    // Values holds either the reference or the own list; with neither it is written as an empty
    // object.
    jsonxx::Object values;
    if (mUsesValuesRef)
        values.import(kAttrRefKey, ToUtf8(mValuesRef));
    else if (mValues.HasBody())
        mValues.GetRep()->ToJson(values);
    json.import(kAttrNameKey, ToUtf8(mName));
    json.import(kCourseKey, GetCourseChan());
    json.import(kDmxHiKey, mDefn.mDmxHi);
    json.import(kDmxLoKey, mDefn.mDmxLo);
    json.import(kFineKey, mDefn.mFineOrSingleChannel);
    json.import(kNumberChansKey, mDefn.mNumChannels);
    json.import(kTypeKey, std::uint32_t(mType));
    // The JSON constructor never reads TypeName; only Type comes back.
    json.import(kTypeNameKey, ToUtf8(mType.ToString()));
    json.import(kValuesKey, std::move(values));
}

void FixtureAttribute::SetValues(AttributeValuesList const& values)
{
    mValues = values;
}

// The own list is kept. Even an empty name turns the reference on, and GetAttributeValues then
// falls back to the own list.
void FixtureAttribute::SetValuesRef(CAF::String const& name)
{
    mValuesRef = name;
    mUsesValuesRef = true;
}

// Falls back to the own list when the reference is off or empty, when there is no owner or no
// definition, or when the definition has no list of that name.
AttributeValuesList const* FixtureAttribute::GetAttributeValues() const
{
    if (!mUsesValuesRef || mValuesRef.Len() == 0)
        return &mValues;
    FixtureDefn const* defn = mOwner ? mOwner->GetOwner() : nullptr;
    AttributeValuesList const* named = defn ? defn->LookupAttributeValues(mValuesRef) : nullptr;
    return named ? named : &mValues;
}

// The owner is not compared. When both attributes use references, the equal names suffice and the
// own lists are ignored; otherwise the own lists must match.
bool FixtureAttribute::operator==(FixtureAttribute const& other) const
{
    if (mType != other.mType || mName != other.mName || mExtraText != other.mExtraText || mDefn != other.mDefn
        || mValuesRef != other.mValuesRef)
        return false;
    if (mUsesValuesRef && other.mUsesValuesRef)
        return true;
    return mValues == other.mValues;
}

// Zero channels, or more than two, give an empty set.
UsedChannels FixtureAttribute::GetUsedChannels() const
{
    UsedChannels used;
    if (mDefn.mNumChannels == 1) {
        used.count = 1;
        used.channels[0] = mDefn.mFineOrSingleChannel;
    } else if (mDefn.mNumChannels == 2) {
        used.count = 2;
        used.channels[0] = mDefn.mCourseChannel;
        used.channels[1] = mDefn.mFineOrSingleChannel;
    }
    return used;
}

// Pairs with GetFineChan: for 8-bit both return the same channel.
unsigned short FixtureAttribute::GetCourseChan() const
{
    return mDefn.mNumChannels == 2 ? mDefn.mCourseChannel : mDefn.mFineOrSingleChannel;
}

} // namespace lxe
