/*
 * Implements the shared body of a value-range list and the copy-on-write handle over it. The body
 * owns copies of its ranges and stores them either as a versioned record (name, count, ranges) or
 * as a JSON object with a name and an array of ranges. The handle forwards each query to its body
 * and treats a missing body as an empty, unnamed list. Before each change it calls cow and makes a
 * new body when none is left. Colour lookup picks the range whose red, green and blue are nearest
 * and returns the middle of its DMX span.
 */
#include "KSEngineBase/Fixture/AttributeValuesList.h"

#include "KSEngineBase/Fixture/RecordIO.h"
#include "KSEngineBase/Fixture/Utf8Text.h"
#include "json++/cjj.h"
#include "sys/StopWhen.h"

#include <limits>

namespace lxe {
namespace {

constexpr std::uint32_t kRecordVersion = 1;
constexpr unsigned int kRangesGrowthStep = 8;

constexpr char kNameKey[] = "Name";
constexpr char kValuesKey[] = "Values";

// Red, green and blue only: the alpha byte takes no part.
double SquaredDistance(utl::Colour a, utl::Colour b)
{
    const double red = double(a.Red()) - double(b.Red());
    const double green = double(a.Green()) - double(b.Green());
    const double blue = double(a.Blue()) - double(b.Blue());
    return red * red + green * green + blue * blue;
}

} // namespace

AttributeValuesRep::AttributeValuesRep() : mRanges(0, 0, kRangesGrowthStep, true, true)
{
}

AttributeValuesRep::AttributeValuesRep(CAF::String const& name)
    : mName(name), mRanges(0, 0, kRangesGrowthStep, true, true)
{
}

// The copy starts with a fresh reference count, so it is unshared, and each range is cloned
// through Add rather than its pointer being shared.
AttributeValuesRep::AttributeValuesRep(AttributeValuesRep const& other)
    : utl::RefCount(), mName(other.mName), mRanges(0, 0, kRangesGrowthStep, true, true)
{
    for (unsigned int i = 0; i < other.GetCount(); ++i)
        Add(other.GetAt(i));
}

AttributeValuesRep::AttributeValuesRep(jsonxx::Object const& json) : AttributeValuesRep()
{
    // Checked before any key is read, so a long import can be stopped at each list.
    sys::ThrowIfStopAsked();
    using namespace jsonxx::cjj;
    InOrder members(json);
    const jsonxx::Value* name = members.Next(kNameKey);
    const jsonxx::Value* ranges = members.Next(kValuesKey);
    mName = CAF::String(Required<jsonxx::String>(name));
    const jsonxx::Array& values = Required<jsonxx::Array>(ranges);
    // A range that fails to parse throws out of this constructor, and the body being built is
    // destroyed with it.
    ForEachObject(values, [this](jsonxx::Object const& range) { mRanges.Add(new AttrValueRange(range)); });
}

void AttributeValuesRep::Read(CAF::InStream& in)
{
    sys::ThrowIfStopAsked();
    if (record::ReadU32(in) != kRecordVersion)
        record::RefuseRecord();
    mName = record::ReadString(in);
    const std::uint32_t count = record::ReadU32(in);
    // The loop stops once the stream has failed, so a bad count in a truncated record does not go
    // on adding ranges; the range read at the moment of failure is still added.
    for (std::uint32_t i = 0; i < count && !record::Failed(in); ++i)
        mRanges.Add(new AttrValueRange(in));
}

void AttributeValuesRep::Write(CAF::OutStream& out) const
{
    record::WriteU32(out, kRecordVersion);
    record::WriteString(out, mName);
    record::WriteU32(out, GetCount());
    for (unsigned int i = 0; i < GetCount(); ++i)
        GetAt(i).Write(out);
}

void AttributeValuesRep::ToJson(jsonxx::Object& json) const
{
    jsonxx::Array values;
    for (unsigned int i = 0; i < GetCount(); ++i) {
        jsonxx::Object range;
        GetAt(i).ToJson(range);
        values << std::move(range);
    }
    json.import(kNameKey, ToUtf8(mName));
    json.import(kValuesKey, std::move(values));
}

bool AttributeValuesRep::FindByCefCommand(ChannelFunctionCommandType command, AttrValueRange& found) const
{
    for (unsigned int i = 0; i < GetCount(); ++i) {
        if (GetAt(i).GetCefCommand() == command) {
            // Only the first match is copied; found is left as it was when no range matches.
            found = GetAt(i);
            return true;
        }
    }
    return false;
}

unsigned short AttributeValuesRep::GetValueForColour(utl::Colour const& colour) const
{
    // An empty list gives 0.
    if (GetCount() == 0)
        return 0;
    unsigned int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (unsigned int i = 0; i < GetCount(); ++i) {
        // A range without its own colour is compared as black, so it can be chosen for a dark
        // colour.
        const double distance = SquaredDistance(GetAt(i).GetColour(), colour);
        // The strict comparison keeps the first of several equally near ranges.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    AttrValueRange const& range = GetAt(best);
    // The sum is taken as unsigned so that 65535 + 65535 cannot overflow before halving; for
    // example 10..21 gives 15.
    return static_cast<unsigned short>((unsigned(range.GetDmxLo()) + range.GetDmxHi()) / 2);
}

bool AttributeValuesRep::operator==(AttributeValuesRep const& other) const
{
    if (mName != other.mName || GetCount() != other.GetCount())
        return false;
    for (unsigned int i = 0; i < GetCount(); ++i) {
        if (GetAt(i) != other.GetAt(i))
            return false;
    }
    return true;
}

AttributeValuesList::AttributeValuesList() : mRep(new AttributeValuesRep())
{
}

AttributeValuesList::AttributeValuesList(AttributeValuesRep* body) : mRep(body)
{
}

void AttributeValuesList::SetName(CAF::String const& name)
{
    // After cow, a handle that still has no body gets a fresh empty one, so SetName and Add work
    // on any handle.
    mRep.cow();
    if (!mRep)
        mRep = new AttributeValuesRep();
    mRep->SetName(name);
}

void AttributeValuesList::Add(AttrValueRange const& range)
{
    mRep.cow();
    if (!mRep)
        mRep = new AttributeValuesRep();
    mRep->Add(range);
}

CAF::String AttributeValuesList::GetName() const
{
    // A handle without a body reads as unnamed and empty.
    return mRep ? mRep->GetName() : CAF::String();
}

unsigned int AttributeValuesList::GetCount() const
{
    return mRep ? mRep->GetCount() : 0;
}

AttrValueRange const& AttributeValuesList::GetAt(unsigned int index) const
{
    KS_ASSERT(index < GetCount());
    return mRep->GetAt(index);
}

bool AttributeValuesList::operator==(AttributeValuesList const& other) const
{
    // The same body, or no body on either side, is equal without comparing; a missing body against
    // a present one is unequal even if that body is empty.
    if (mRep.Get() == other.mRep.Get())
        return true;
    if (!mRep || !other.mRep)
        return false;
    return *mRep == *other.mRep;
}

unsigned short AttributeValuesList::GetValueForColour(utl::Colour const& colour) const
{
    return mRep ? mRep->GetValueForColour(colour) : 0;
}

bool AttributeValuesList::HasBlackColour() const
{
    for (unsigned int i = 0; i < GetCount(); ++i) {
        AttrValueRange const& range = GetAt(i);
        // Only a range's own colour counts; a colourless range, which GetColour reports as black,
        // does not.
        if (range.HasColour() && range.GetColour() == utl::Colour::Black)
            return true;
    }
    return false;
}

bool AttributeValuesList::FindByCefCommand(ChannelFunctionCommandType command, AttrValueRange& found) const
{
    return mRep && mRep->FindByCefCommand(command, found);
}

} // namespace lxe
