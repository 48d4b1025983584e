/*
 * Holds a fixture definition: attribute value lists keyed by name in a multimap, and an array of
 * modes whose owner is this definition. Read branches on the record version. Version 2 is a legacy
 * attribute table, 3 is value lists then attribute sets each wrapped as a mode, and any other
 * value is value lists then modes. Write always emits version 4. FromJson reads the lists, then
 * either the set-style "Modes" array or the "Modes1" modes; ToJson writes only "Modes1". Name
 * lookups return the list appended last under that name.
 */
#include "KSEngineBase/Fixture/FixtureDefn.h"

#include "Base/Assert.h"
#include "KSEngineBase/Fixture/RecordIO.h"
#include "json++/cjj.h"

#include <iterator>
#include <memory>
#include <ostream>
#include <string>

namespace lxe {
namespace {

// The version Write emits. Read treats every version except 2 and 3 as this layout.
constexpr std::uint32_t kRecordVersion = 4;
constexpr std::uint32_t kLegacyTableVersion = 2;
constexpr std::uint32_t kSetsVersion = 3;
constexpr unsigned int kModesGrowthStep = 8;

constexpr char kAttributesKey[] = "Attributes";
constexpr char kModesKey[] = "Modes";
constexpr char kModes1Key[] = "Modes1";
constexpr char kModeNamePrefix[] = "Mode: ";

// The list appended last under the name, or null.
template <class Lists>
auto LastOfName(Lists& lists, CAF::String const& name) -> decltype(&lists.begin()->second)
{
    // upper_bound finds the first entry past all keys equal to name, and the entry before it is
    // the last equal one if any exist. With keys A, B, B: upper_bound(B) is end, and its
    // predecessor is the second B, which is returned. For a name between A and B, upper_bound
    // gives the first B; its predecessor A does not match, so the result is null.
    const auto after = lists.upper_bound(name);
    if (after == lists.begin())
        return nullptr;
    const auto last = std::prev(after);
    return last->first == name ? &last->second : nullptr;
}

} // namespace

FixtureDefn::FixtureDefn() : mModes(0, 0, kModesGrowthStep, true, true)
{
}

FixtureDefn::FixtureDefn(FixtureDefn const& other) : FixtureDefn()
{
    // The modes are copied with their copy constructor and re-owned through Add, which points each
    // copy at this definition.
    mAttributeValueLists = other.mAttributeValueLists;
    for (unsigned int i = 0; i < other.GetModeCount(); ++i)
        Add(new FixtureModeDefn(*other.mModes[i]));
}

FixtureDefn::FixtureDefn(AttributeEntryArray const& entries) : FixtureDefn()
{
    // A definition built from a flat entry table gets a single mode holding those attributes.
    AddModeOfSet(new FixtureAttributes(entries));
}

FixtureDefn::~FixtureDefn() = default;

// ---- persistence

void FixtureDefn::Read(CAF::InStream& in)
{
    const std::uint32_t version = record::ReadU32(in);
    if (version == kLegacyTableVersion) {
        ReadV2(in);
        return;
    }
    if (version == kSetsVersion) {
        ReadV3(in);
        return;
    }
    ReadValueLists(in);
    const std::uint32_t modes = record::ReadU32(in);
    // The loop stops once the stream has failed, so a large or corrupt count cannot add modes read
    // past the end.
    for (std::uint32_t i = 0; i < modes && !record::Failed(in); ++i)
        mModes.Add(new FixtureModeDefn(this, in));
    // Only this layout gets default names; modes from versions 2 and 3 keep whatever names their
    // construction gave them.
    NameUnnamedModes();
}

// A legacy table without owner: such definitions have no lists to refer to.
void FixtureDefn::ReadV2(CAF::InStream& in)
{
    // The unique_ptr frees the set if ReadV2 throws, before AddModeOfSet takes it over.
    auto attributes = std::make_unique<FixtureAttributes>();
    attributes->ReadV2(in);
    AddModeOfSet(attributes.release());
}

void FixtureDefn::ReadV3(CAF::InStream& in)
{
    ReadValueLists(in);
    const std::uint32_t sets = record::ReadU32(in);
    for (std::uint32_t i = 0; i < sets && !record::Failed(in); ++i)
        AddModeOfSet(new FixtureAttributes(this, in));
}

void FixtureDefn::ReadValueLists(CAF::InStream& in)
{
    const std::uint32_t lists = record::ReadU32(in);
    for (std::uint32_t i = 0; i < lists && !record::Failed(in); ++i) {
        auto* body = new AttributeValuesRep();
        const AttributeValuesList list(body);
        body->Read(in);
        // Append keeps lists with duplicate names, so lookups resolve to the last list read under
        // that name.
        Append(list);
    }
}

void FixtureDefn::Write(CAF::OutStream& out) const
{
    record::WriteU32(out, kRecordVersion);
    record::WriteU32(out, static_cast<std::uint32_t>(mAttributeValueLists.size()));
    // The multimap iterates in name order, with equal names in insertion order. Reading back
    // through Append rebuilds that same order, so duplicates stay in their relative order.
    for (auto const& entry : mAttributeValueLists)
        entry.second.GetRep()->Write(out);
    record::WriteU32(out, GetModeCount());
    for (unsigned int i = 0; i < GetModeCount(); ++i)
        mModes[i]->Write(out);
}

void FixtureDefn::FromJson(jsonxx::Object const& json)
{
    using namespace jsonxx::cjj;
    InOrder members(json);
    const jsonxx::Value* listArray = members.Next(kAttributesKey);
    const jsonxx::Value* setArray = members.Next(kModesKey);
    const jsonxx::Value* modeArray = members.Next(kModes1Key);
    // The "Attributes" array must be present, while "Modes1" is needed only when there is no
    // "Modes" array.
    const jsonxx::Array& lists = Required<jsonxx::Array>(listArray);
    ForEachObject(lists, [this](jsonxx::Object const& list) {
        Append(AttributeValuesList(new AttributeValuesRep(list)));
    });
    // A present "Modes" array wins and returns early, so any "Modes1" beside it is ignored.
    if (auto const* sets = As<jsonxx::Array>(setArray)) {
        ForEachObject(*sets,
                      [this](jsonxx::Object const& set) { AddModeOfSet(new FixtureAttributes(this, set)); });
        return;
    }
    ForEachObject(Required<jsonxx::Array>(modeArray),
                  [this](jsonxx::Object const& mode) { mModes.Add(new FixtureModeDefn(this, mode)); });
}

void FixtureDefn::ToJson(jsonxx::Object& json) const
{
    jsonxx::Array lists;
    for (auto const& entry : mAttributeValueLists) {
        jsonxx::Object list;
        entry.second.GetRep()->ToJson(list);
        lists << std::move(list);
    }
    jsonxx::Array modes;
    for (unsigned int i = 0; i < GetModeCount(); ++i) {
        jsonxx::Object mode;
        mModes[i]->ToJson(mode);
        modes << std::move(mode);
    }
    json.import(kAttributesKey, std::move(lists));
    json.import(kModes1Key, std::move(modes));
}

void FixtureDefn::AddModeOfSet(FixtureAttributes* attributes)
{
    mModes.Add(new FixtureModeDefn(this, attributes));
}

// Modes of old records carry no names: they are numbered from 1.
void FixtureDefn::NameUnnamedModes()
{
    // If any mode already has a name, nothing is renamed; only when every mode is unnamed are they
    // numbered. For example, three unnamed modes become "Mode: 1", "Mode: 2" and "Mode: 3".
    for (unsigned int i = 0; i < GetModeCount(); ++i) {
        if (mModes[i]->GetName().Len() > 0)
            return;
    }
    for (unsigned int i = 0; i < GetModeCount(); ++i)
        mModes[i]->SetName(CAF::String((kModeNamePrefix + std::to_string(i + 1)).c_str()));
}

// ---- modes

FixtureModeDefn* FixtureDefn::GetMode(unsigned int mode) const
{
    // An index past the end gives null, which the getters below turn into 0, null, false or an
    // empty list.
    return mode < GetModeCount() ? mModes[mode] : nullptr;
}

unsigned int FixtureDefn::GetNumDmxChannels(unsigned int mode) const
{
    FixtureModeDefn const* found = GetMode(mode);
    return found ? found->GetEffectiveNumChannels() : 0;
}

FixtureAttributes* FixtureDefn::GetAttributes(unsigned int mode, unsigned int cell) const
{
    FixtureModeDefn const* found = GetMode(mode);
    FixtureCellDefn const* foundCell = found ? found->GetCell(cell) : nullptr;
    return foundCell ? foundCell->GetAttributeSet() : nullptr;
}

AttributeValuesList FixtureDefn::GetAttributeValues(unsigned int mode, unsigned int cell,
                                                    AttributeType type) const
{
    FixtureAttributes const* attributes = GetAttributes(mode, cell);
    return attributes ? attributes->GetValues(type) : AttributeValuesList();
}

bool FixtureDefn::GetAttributeDefn(unsigned int mode, unsigned int cell, AttributeType type,
                                   AttributeDefnStruct* defn) const
{
    FixtureAttributes const* attributes = GetAttributes(mode, cell);
    return attributes && attributes->GetAttributeDefn(type, defn);
}

FixtureMacro const* FixtureDefn::GetMacro(unsigned int mode, CAF::String const& name) const
{
    FixtureModeDefn const* found = GetMode(mode);
    return found ? found->FindMacro(name) : nullptr;
}

void FixtureDefn::Add(FixtureModeDefn* mode)
{
    // The owner is set before insertion, so the added mode refers to this definition.
    mode->SetOwner(this);
    mModes.Add(mode);
}

void FixtureDefn::RemoveMode(int mode)
{
    KS_ASSERT(mode >= 0 && static_cast<unsigned int>(mode) < GetModeCount());
    mModes.DetachRange(mode, mode + 1, true);
}

// ---- value lists

void FixtureDefn::Add(AttributeValuesList const& list)
{
    // Every earlier list of the same name is removed, unlike Append, which keeps them.
    mAttributeValueLists.erase(list.GetName());
    Append(list);
}

// A multimap inserts after the lists of an equal name.
void FixtureDefn::Append(AttributeValuesList const& list)
{
    mAttributeValueLists.emplace(list.GetName(), list);
}

AttributeValuesList const* FixtureDefn::FindList(ValueLists const& lists, CAF::String const& name)
{
    return LastOfName(lists, name);
}

AttributeValuesList const* FixtureDefn::LookupAttributeValues(CAF::String const& name) const
{
    return LastOfName(mAttributeValueLists, name);
}

AttributeValuesList* FixtureDefn::LookupAttributeValues(CAF::String const& name)
{
    return LastOfName(mAttributeValueLists, name);
}

std::vector<CAF::String> FixtureDefn::GetAttributeValueListNames() const
{
    std::vector<CAF::String> names;
    for (auto const& entry : mAttributeValueLists)
        names.push_back(entry.first);
    return names;
}

CAF::String FixtureDefn::GetAttributeValueListNameAt(int index) const
{
    // The index counts positions in name order, duplicates included. std::next walks from the
    // beginning, so the cost grows with the index.
    if (index < 0 || static_cast<std::size_t>(index) >= mAttributeValueLists.size())
        return CAF::String();
    return std::next(mAttributeValueLists.begin(), index)->first;
}

// ---- checks

bool FixtureDefn::IntegrityCheck(std::ostream& report) const
{
    report << "Integrity check: \r\n";
    bool passed = true;
    for (unsigned int i = 0; i < GetModeCount(); ++i) {
        report << "Mode: " << std::to_string(i) << "\r\n";
        // Every mode is checked and reported even after one fails; the result is false if any
        // check failed.
        if (!mModes[i]->IntegrityCheck(report))
            passed = false;
    }
    return passed;
}

bool FixtureDefn::operator==(FixtureDefn const& other) const
{
    // Sizes are compared first so the paired walk below cannot run past the other map's end.
    // Equality is positional: the same lists in the same name order, and the same modes in the
    // same order.
    if (mAttributeValueLists.size() != other.mAttributeValueLists.size()
        || GetModeCount() != other.GetModeCount())
        return false;
    auto theirs = other.mAttributeValueLists.begin();
    for (auto const& ours : mAttributeValueLists) {
        if (ours.second != (theirs++)->second)
            return false;
    }
    for (unsigned int i = 0; i < GetModeCount(); ++i) {
        if (*mModes[i] != *other.mModes[i])
            return false;
    }
    return true;
}

} // namespace lxe
