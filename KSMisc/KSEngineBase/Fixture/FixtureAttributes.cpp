/*
 * Holds a cell's attributes in an owning array in insertion order, with a map from type to
 * attribute for lookups. Every path that adds attributes goes through AddNewAttributeEntry, which
 * sets the attribute's owner and updates the map. Binary reading drops the macro table of
 * version-4 records. JSON reading needs the set's owner to be set first, so that attribute value
 * references resolve during parsing. Queries walk the array and ask each attribute for its used
 * channels.
 */
#include "KSEngineBase/Fixture/FixtureAttributes.h"

#include "KSEngineBase/Fixture/FixtureMacro.h"
#include "KSEngineBase/Fixture/RecordIO.h"
#include "KSEngineBase/Fixture/Utf8Text.h"
#include "json++/cjj.h"
#include "sys/StopWhen.h"

#include <algorithm>
#include <ostream>

namespace lxe {
namespace {

// Write stamps version 5; versions below 3 are refused, and only version 4 carries a macro table.
constexpr std::uint32_t kRecordVersion = 5;
constexpr std::uint32_t kFirstReadableVersion = 3;
constexpr std::uint32_t kMacroVersion = 4;
constexpr unsigned int kAttributesGrowthStep = 8;

constexpr char kNameKey[] = "Name";
constexpr char kAttributesKey[] = "Attributes";
constexpr char kLineEnd[] = "\r\n";

std::string TypeName(AttributeType type)
{
    return ToUtf8(type.ToString());
}

// Writes the line for a channel beyond the mode's count; true when it is.
bool ReportOffsetError(std::uint16_t channel, std::uint32_t numChannels, AttributeType type,
                       std::ostream& report)
{
    // Channels are 0-based, so with 4 channels, channel 4 is already out of range.
    if (channel < numChannels)
        return false;
    report << "DMX Offset Error: " << TypeName(type) << kLineEnd;
    return true;
}

} // namespace

FixtureAttributes::FixtureAttributes() : mAttributeEntries(0, 0, kAttributesGrowthStep, true, true)
{
}

FixtureAttributes::FixtureAttributes(CAF::String const& name) : FixtureAttributes()
{
    mName = name;
}

// The copied attributes lose their extra text, and AddNewAttributeEntry makes this set their
// owner.
FixtureAttributes::FixtureAttributes(FixtureAttributes const& other) : FixtureAttributes(other.mName)
{
    for (unsigned int i = 0; i < other.GetCount(); ++i)
        AddNewAttributeEntry(new FixtureAttribute(*other.GetAt(i)));
}

FixtureAttributes::FixtureAttributes(AttributeEntryArray const& entries) : FixtureAttributes()
{
    SetAttributes(entries);
}

FixtureAttributes::FixtureAttributes(FixtureDefn* owner, CAF::InStream& in) : FixtureAttributes()
{
    mOwner = owner;
    Read(in);
}

// The owner is set before parsing, because attributes look up their value references in the
// definition while they are built.
FixtureAttributes::FixtureAttributes(FixtureDefn* owner, jsonxx::Object const& json) : FixtureAttributes()
{
    mOwner = owner;
    FromJson(json);
}

FixtureAttributes::~FixtureAttributes()
{
    DeleteAll();
}

void FixtureAttributes::DeleteAll()
{
    // The index is cleared along with the entries, so it never points at a removed attribute.
    mTypeIndex.clear();
    mAttributeEntries.DetachRange(0, mAttributeEntries.Count(), true);
}

// ---- adding

FixtureAttribute* FixtureAttributes::AddAttribute(AttributeType type, unsigned short channel,
                                                  CAF::String const& name)
{
    if (HasAttributeOfType(type) || ChannelIsUsed(channel))
        return nullptr;
    return AddNewAttributeEntry(new FixtureAttribute(this, type, channel, name));
}

FixtureAttribute* FixtureAttributes::AddAttribute(AttributeType type, unsigned short coarse,
                                                  unsigned short fine, CAF::String const& name)
{
    // Each channel is tested only against attributes already present.
    if (HasAttributeOfType(type) || ChannelIsUsed(coarse) || ChannelIsUsed(fine))
        return nullptr;
    return AddNewAttributeEntry(new FixtureAttribute(this, type, coarse, fine, name));
}

FixtureAttribute* FixtureAttributes::AddAttribute(FixtureAttribute* attribute)
{
    return AddNewAttributeEntry(attribute);
}

FixtureAttribute* FixtureAttributes::AddNewAttributeEntry(FixtureAttribute* attribute)
{
    // This is the only place that keeps owner, array and index in step. A repeated type leaves the
    // older attribute in the array, reachable by position but not by type.
    attribute->SetOwner(this);
    mAttributeEntries.Add(attribute);
    mTypeIndex[attribute->GetType()] = attribute;
    return attribute;
}

void FixtureAttributes::SetAttributes(AttributeEntryArray const& entries)
{
    // The set's name and owner are kept; each copy is owned by this set.
    DeleteAll();
    for (FixtureAttribute const& entry : entries)
        AddNewAttributeEntry(new FixtureAttribute(entry));
}

// ---- queries

FixtureAttribute* FixtureAttributes::GetAttr(AttributeType type) const
{
    const auto it = mTypeIndex.find(type);
    return it == mTypeIndex.end() ? nullptr : it->second;
}

// A linear search over every attribute's coarse and fine or single channel; attributes without
// channels match nothing.
bool FixtureAttributes::ChannelIsUsed(unsigned short channel) const
{
    for (unsigned int i = 0; i < GetCount(); ++i) {
        const UsedChannels used = GetAt(i)->GetUsedChannels();
        if (std::find(used.begin(), used.end(), channel) != used.end())
            return true;
    }
    return false;
}

bool FixtureAttributes::GetAttributeDefn(AttributeType type, AttributeDefnStruct* defn) const
{
    FixtureAttribute const* attribute = GetAttr(type);
    if (attribute == nullptr)
        return false;
    *defn = attribute->GetAttrDefn();
    return true;
}

AttributeValuesList FixtureAttributes::GetValues(AttributeType type) const
{
    FixtureAttribute const* attribute = GetAttr(type);
    // The list returned shares its body with the attribute's effective list.
    return attribute ? *attribute->GetAttributeValues() : AttributeValuesList();
}

// Sorted, and a channel shared by two attributes appears once.
std::set<std::int32_t> FixtureAttributes::GetDefinedChannels() const
{
    std::set<std::int32_t> channels;
    for (unsigned int i = 0; i < GetCount(); ++i) {
        for (std::uint16_t channel : GetAt(i)->GetUsedChannels())
            channels.insert(channel);
    }
    return channels;
}

// Attributes on channels 0, 1 and 4 give 4. A set without channels gives 0, just like a set whose
// only channel is 0.
unsigned int FixtureAttributes::GetLastChannel() const
{
    unsigned int last = 0;
    for (unsigned int i = 0; i < GetCount(); ++i) {
        for (std::uint16_t channel : GetAt(i)->GetUsedChannels())
            last = std::max<unsigned int>(last, channel);
    }
    return last;
}

std::vector<AttributeType> FixtureAttributes::GetDefinedAttrs() const
{
    std::vector<AttributeType> types;
    for (unsigned int i = 0; i < GetCount(); ++i)
        types.push_back(GetAt(i)->GetType());
    return types;
}

std::string FixtureAttributes::GetDefinedAttrsStr() const
{
    std::string text;
    for (unsigned int i = 0; i < GetCount(); ++i) {
        FixtureAttribute const& attribute = *GetAt(i);
        text += TypeName(attribute.GetType()) + "(" + std::to_string(attribute.GetCourseChan());
        // An 8-bit attribute shows one number, because GetCourseChan returns its single channel.
        if (attribute.GetNumChannels() == 2)
            text += ", " + std::to_string(attribute.GetFineChan());
        text += ") ";
    }
    return text;
}

AttributeEntryArray FixtureAttributes::GetAttributes() const
{
    AttributeEntryArray entries;
    for (unsigned int i = 0; i < GetCount(); ++i)
        entries.push_back(*GetAt(i));
    return entries;
}

// The first pass checks channels: a 16-bit attribute with both channels out of range writes two
// identical lines. The second pass reports each repeat of a type after the first. An attribute
// owned by another set fails the test without writing a line.
bool FixtureAttributes::IntegrityTest(std::uint32_t numChannels, std::ostream& report) const
{
    unsigned int errors = 0;
    for (unsigned int i = 0; i < GetCount(); ++i) {
        FixtureAttribute const& attribute = *GetAt(i);
        const AttributeType type = attribute.GetType();
        if (attribute.GetNumChannels() == 2) {
            // The bool result adds 1 per bad channel.
            errors += ReportOffsetError(attribute.GetFineChan(), numChannels, type, report);
            errors += ReportOffsetError(attribute.GetAttrDefn().mCourseChannel, numChannels, type, report);
        } else if (attribute.GetNumChannels() == 1) {
            errors += ReportOffsetError(attribute.GetFineChan(), numChannels, type, report);
        } else {
            report << "Number of channels error: " << TypeName(type) << kLineEnd;
            ++errors;
        }
    }
    // A set rather than a bit array: types from files can be any 32-bit number.
    std::set<std::uint32_t> seen;
    bool foreignOwner = false;
    for (unsigned int i = 0; i < GetCount(); ++i) {
        FixtureAttribute const& attribute = *GetAt(i);
        if (!seen.insert(attribute.GetType()).second) {
            report << "Multiple defined attributes error " << TypeName(attribute.GetType()) << kLineEnd;
            ++errors;
        }
        foreignOwner = foreignOwner || attribute.GetOwner() != this;
    }
    return !foreignOwner && errors == 0;
}

// Order matters: the same attributes in another order compare unequal. Owners are not compared.
bool FixtureAttributes::operator==(FixtureAttributes const& other) const
{
    if (GetCount() != other.GetCount() || mName != other.mName)
        return false;
    for (unsigned int i = 0; i < GetCount(); ++i) {
        if (*GetAt(i) != *other.GetAt(i))
            return false;
    }
    return true;
}

// ---- persistence

void FixtureAttributes::Read(CAF::InStream& in)
{
    // A pending stop request ends the read before anything is cleared.
    sys::ThrowIfStopAsked();
    // Reading replaces the contents; the set's name is kept.
    DeleteAll();
    const std::uint32_t version = record::ReadU32(in);
    if (version < kFirstReadableVersion)
        record::RefuseRecord();
    const std::uint32_t count = record::ReadU32(in);
    // Stops adding once the stream has failed, so a truncated record yields a partial set.
    for (std::uint32_t i = 0; i < count && !record::Failed(in); ++i)
        AddNewAttributeEntry(new FixtureAttribute(this, in));
    // The macros are read only to move the stream past them, and then thrown away.
    if (version == kMacroVersion) {
        FixtureMacro dropped;
        const std::uint32_t macros = record::ReadU32(in);
        for (std::uint32_t i = 0; i < macros && !record::Failed(in); ++i)
            dropped.Read(in);
    }
}

void FixtureAttributes::Write(CAF::OutStream& out) const
{
    // No macro table is ever written, since version 5 has none.
    record::WriteU32(out, kRecordVersion);
    record::WriteU32(out, GetCount());
    for (unsigned int i = 0; i < GetCount(); ++i)
        GetAt(i)->Write(out);
}

// Unlike Read, this appends to the attributes already present.
void FixtureAttributes::FromJson(jsonxx::Object const& json)
{
    sys::ThrowIfStopAsked();
    using namespace jsonxx::cjj;
    InOrder members(json);
    // Attributes is asked for before Name, in sorted key order; both are required.
    const jsonxx::Value* list = members.Next(kAttributesKey);
    const jsonxx::Value* name = members.Next(kNameKey);
    mName = CAF::String(Required<jsonxx::String>(name));
    const jsonxx::Array& attributes = Required<jsonxx::Array>(list);
    // Each object becomes an attribute of this set, in array order.
    ForEachObject(attributes, [this](jsonxx::Object const& attribute) {
        AddNewAttributeEntry(new FixtureAttribute(this, attribute));
    });
}

void FixtureAttributes::ToJson(jsonxx::Object& json) const
{
    jsonxx::Array attributes;
    // One object per attribute, in set order, so FromJson rebuilds the same order.
    for (unsigned int i = 0; i < GetCount(); ++i) {
        jsonxx::Object attribute;
        GetAt(i)->ToJson(attribute);
        attributes << std::move(attribute);
    }
    json.import(kNameKey, ToUtf8(mName));
    json.import(kAttributesKey, std::move(attributes));
}

} // namespace lxe
