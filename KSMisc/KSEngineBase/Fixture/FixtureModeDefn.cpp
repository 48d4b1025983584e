/*
 * Builds, persists and queries one mode: its owned cells, its macros held by name, a name and a
 * declared channel count. Each newer binary record version adds a field at the end, first the
 * macros, then the count, then the name, so reading an older record leaves those fields unchanged.
 * Cells are made with the mode's current owner, so the owner must be set before cells are read or
 * built from attribute sets. The capability queries go through AnyCell, which stops at the first
 * cell that answers true, and getDefaultType ranks those answers into a FixtureUserType.
 */
#include "KSEngineBase/Fixture/FixtureModeDefn.h"

#include "Base/Assert.h"
#include "KSEngineBase/Fixture/RecordIO.h"
#include "KSEngineBase/Fixture/Utf8Text.h"
#include "json++/cjj.h"
#include "sys/StopWhen.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace lxe {
namespace {

constexpr std::uint32_t kRecordVersion = 4;
constexpr std::uint32_t kFirstMacroVersion = 2;
constexpr std::uint32_t kFirstChannelCountVersion = 3;
constexpr std::uint32_t kFirstNameVersion = 4;
constexpr unsigned int kCellsGrowthStep = 8;

// The mode key is lower-case "name", while a macro's key is "Name".
constexpr char kNameKey[] = "name";
constexpr char kUnnamed[] = "Un-named";
constexpr char kDmxChannelsKey[] = "dmxchannels";
constexpr char kCompartmentsKey[] = "compartments";
constexpr char kFixtureMacrosKey[] = "FixtureMacros";

// These attribute type numbers are tested with HasAttributeOfType by HasIntensity, HasRGB and
// HasCMY.
constexpr std::uint32_t kIntensity = 1;
constexpr std::uint32_t kCyan = 11;
constexpr std::uint32_t kMagenta = 12;
constexpr std::uint32_t kYellow = 13;
constexpr std::uint32_t kRed = 14;
constexpr std::uint32_t kGreen = 15;
constexpr std::uint32_t kBlue = 16;

} // namespace

FixtureModeDefn::FixtureModeDefn() : mCells(0, 0, kCellsGrowthStep, true, true)
{
}

FixtureModeDefn::FixtureModeDefn(char const* name) : FixtureModeDefn()
{
    mName = CAF::String(name);
}

FixtureModeDefn::FixtureModeDefn(CAF::String const& name, unsigned int numChannels) : FixtureModeDefn()
{
    mName = name;
    mNumChannels = numChannels;
}

// The owner stays null even when the other mode has one, and each cell is copied through
// FixtureCellDefn's copy constructor.
FixtureModeDefn::FixtureModeDefn(FixtureModeDefn const& other)
    : FixtureModeDefn(other.mName, other.mNumChannels)
{
    mMacros = other.mMacros;
    for (unsigned int i = 0; i < other.GetCellCount(); ++i)
        mCells.Add(new FixtureCellDefn(*other.GetCell(i)));
}

FixtureModeDefn::FixtureModeDefn(FixtureDefn* owner, CAF::InStream& in) : FixtureModeDefn()
{
    // The owner is set before Read, because the cells made while reading take mOwner.
    mOwner = owner;
    Read(in);
}

FixtureModeDefn::FixtureModeDefn(FixtureDefn* owner, jsonxx::Object const& json) : FixtureModeDefn()
{
    mOwner = owner;
    FromJson(json);
}

FixtureModeDefn::FixtureModeDefn(FixtureDefn* owner, FixtureAttributes* attributes) : FixtureModeDefn()
{
    mOwner = owner;
    AddCell(attributes);
    // The count is worked out after the cell is added, since the footprint comes from the cells'
    // attributes; a set that uses no channel gives 1.
    mNumChannels = CalculateDMXChannels();
}

FixtureModeDefn::~FixtureModeDefn() = default;

// ---- persistence

void FixtureModeDefn::Read(CAF::InStream& in)
{
    // A pending stop request can abort the load before this mode is read.
    sys::ThrowIfStopAsked();
    const std::uint32_t version = record::ReadU32(in);
    const std::uint32_t cells = record::ReadU32(in);
    // For example, a version 1 record holds only cells: no macros are added, and mNumChannels and
    // mName keep their current values.
    for (std::uint32_t i = 0; i < cells && !record::Failed(in); ++i)
        mCells.Add(new FixtureCellDefn(mOwner, in));
    if (version >= kFirstMacroVersion) {
        const std::uint32_t macros = record::ReadU32(in);
        for (std::uint32_t i = 0; i < macros && !record::Failed(in); ++i) {
            FixtureMacro macro;
            macro.Read(in);
            // AddMacro replaces any macro of the same name, so of two macros read with one name
            // the later one stays.
            AddMacro(macro);
        }
    }
    if (version >= kFirstChannelCountVersion)
        mNumChannels = record::ReadU32(in);
    if (version >= kFirstNameVersion)
        mName = record::ReadString(in);
}

void FixtureModeDefn::Write(CAF::OutStream& out) const
{
    // The fields go out in the order Read takes them in, always as a version 4 record.
    record::WriteU32(out, kRecordVersion);
    record::WriteU32(out, GetCellCount());
    for (unsigned int i = 0; i < GetCellCount(); ++i)
        mCells[i]->Write(out);
    record::WriteU32(out, static_cast<std::uint32_t>(mMacros.size()));
    for (auto const& entry : mMacros)
        entry.second.Write(out);
    record::WriteU32(out, mNumChannels);
    record::WriteString(out, mName);
}

void FixtureModeDefn::FromJson(jsonxx::Object const& json)
{
    sys::ThrowIfStopAsked();
    // Cells are appended, so a mode that already had cells would end up with the old and the JSON
    // cells mixed.
    KS_ASSERT(GetCellCount() == 0);
    using namespace jsonxx::cjj;
    InOrder members(json);
    const jsonxx::Value* macroList = members.Next(kFixtureMacrosKey);
    const jsonxx::Value* cellList = members.Next(kCompartmentsKey);
    const jsonxx::Value* channels = members.Next(kDmxChannelsKey);
    const jsonxx::Value* name = members.Next(kNameKey);
    auto const* text = As<jsonxx::String>(name);
    // A missing or non-string name becomes "Un-named", and a missing or non-number channel count
    // becomes 0, which means the count is computed.
    mName = text ? CAF::String(*text) : CAF::String(kUnnamed);
    auto const* count = As<jsonxx::Number>(channels);
    mNumChannels = count ? TruncatedTo<std::uint32_t>(*count) : 0;
    // "compartments" is required, while "FixtureMacros" below is optional and is skipped when it
    // is absent or not an array.
    const jsonxx::Array& cells = Required<jsonxx::Array>(cellList);
    ForEachObject(cells,
                  [this](jsonxx::Object const& cell) { mCells.Add(new FixtureCellDefn(mOwner, cell)); });
    if (auto const* macros = As<jsonxx::Array>(macroList))
        ForEachObject(*macros, [this](jsonxx::Object const& macro) { AddMacro(FixtureMacro(macro)); });
}

void FixtureModeDefn::ToJson(jsonxx::Object& json) const
{
    jsonxx::Array cells;
    for (unsigned int i = 0; i < GetCellCount(); ++i) {
        jsonxx::Object cell;
        mCells[i]->ToJson(cell);
        cells << std::move(cell);
    }
    jsonxx::Array macros;
    for (auto const& entry : mMacros) {
        jsonxx::Object macro;
        entry.second.ToJson(macro);
        macros << std::move(macro);
    }
    json.import(kNameKey, ToUtf8(mName));
    json.import(kDmxChannelsKey, mNumChannels);
    json.import(kCompartmentsKey, std::move(cells));
    json.import(kFixtureMacrosKey, std::move(macros));
}

// ---- building

void FixtureModeDefn::SetOwner(FixtureDefn* owner)
{
    mOwner = owner;
    // Every cell is given the owner too, which AddCell(FixtureCellDefn*) does not do.
    for (unsigned int i = 0; i < GetCellCount(); ++i)
        mCells[i]->SetOwner(owner);
}

FixtureCellDefn* FixtureModeDefn::AddCell(FixtureAttributes* attributes)
{
    // The new cell takes the mode's current owner, which is null until one is set.
    return AddCell(new FixtureCellDefn(mOwner, attributes));
}

FixtureCellDefn* FixtureModeDefn::AddCell(AttributeEntryArray const& entries)
{
    // The entries become a new attribute set, which the new cell then takes through the overload
    // above.
    return AddCell(new FixtureAttributes(entries));
}

FixtureCellDefn* FixtureModeDefn::AddCell(FixtureCellDefn* cell)
{
    mCells.Add(cell);
    return cell;
}

FixtureCellDefn* FixtureModeDefn::GetCell(unsigned int index) const
{
    return index < GetCellCount() ? mCells[index] : nullptr;
}

// ---- channels

unsigned int FixtureModeDefn::CalculateDMXChannels() const
{
    unsigned int highest = 0;
    for (FixtureAttribute const* attribute : GetAllAttributes()) {
        for (std::uint16_t channel : attribute->GetUsedChannels())
            highest = std::max<unsigned int>(highest, channel);
    }
    // Channel numbers count from 0: attributes that use channels 0, 2 and 5 give a highest of 5
    // and a footprint of 6.
    return highest + 1;
}

unsigned int FixtureModeDefn::GetEffectiveNumChannels() const
{
    // A declared count of 0 means the count is worked out from the attributes.
    return mNumChannels != 0 ? mNumChannels : CalculateDMXChannels();
}

std::set<std::int32_t> FixtureModeDefn::GetDefinedChannels() const
{
    std::set<std::int32_t> channels;
    for (unsigned int i = 0; i < GetCellCount(); ++i) {
        for (std::int32_t channel : mCells[i]->GetDefinedChannels()) {
            // This throws whenever any channel number comes up a second time, whether from two
            // cells or twice from one cell.
            if (!channels.insert(channel).second)
                throw std::string("ASSERT failed");
        }
    }
    return channels;
}

unsigned int FixtureModeDefn::GetTotalNumAttributes() const
{
    unsigned int total = 0;
    for (unsigned int i = 0; i < GetCellCount(); ++i)
        total += mCells[i]->GetAttributeSet()->GetCount();
    return total;
}

std::vector<FixtureAttribute*> FixtureModeDefn::GetAllAttributes() const
{
    std::vector<FixtureAttribute*> attributes;
    for (unsigned int i = 0; i < GetCellCount(); ++i) {
        FixtureAttributes const& set = *mCells[i]->GetAttributeSet();
        for (unsigned int j = 0; j < set.GetCount(); ++j)
            attributes.push_back(set.GetAt(j));
    }
    return attributes;
}

// ---- capabilities

template <class Test>
bool FixtureModeDefn::AnyCell(Test test) const
{
    for (unsigned int i = 0; i < GetCellCount(); ++i) {
        if (test(*mCells[i]))
            return true;
    }
    return false;
}

bool FixtureModeDefn::AnyCellHasTypes(std::initializer_list<std::uint32_t> types) const
{
    // A single cell must hold all of the given types. Red in one cell with green and blue in
    // another makes HasRGB false.
    return AnyCell([&types](FixtureCellDefn const& cell) {
        return std::all_of(types.begin(), types.end(), [&cell](std::uint32_t type) {
            return cell.GetAttributeSet()->HasAttributeOfType(type);
        });
    });
}

bool FixtureModeDefn::CanWash() const
{
    return AnyCell([](FixtureCellDefn const& cell) { return cell.CanWash(); });
}

bool FixtureModeDefn::CanMove() const
{
    return AnyCell([](FixtureCellDefn const& cell) { return cell.CanMove(); });
}

bool FixtureModeDefn::CanSpot() const
{
    return AnyCell([](FixtureCellDefn const& cell) { return cell.CanSpot(); });
}

bool FixtureModeDefn::CanFX() const
{
    return AnyCell([](FixtureCellDefn const& cell) { return cell.CanFX(); });
}

bool FixtureModeDefn::CanStrobe() const
{
    return AnyCell([](FixtureCellDefn const& cell) { return cell.CanStrobe(); });
}

bool FixtureModeDefn::CanSmoke() const
{
    return AnyCell([](FixtureCellDefn const& cell) { return cell.CanSmoke(); });
}

bool FixtureModeDefn::CanLaser() const
{
    return AnyCell([](FixtureCellDefn const& cell) { return cell.CanLaser(); });
}

// The first rule that holds decides.
std::uint16_t FixtureModeDefn::getDefaultType() const
{
    // The order of these tests decides the result: a moving mode with several cells gives kMoving
    // (5), not kMultiCell (11).
    if (CanSmoke())
        return FixtureUserType::kSmoke;
    if (CanLaser())
        return FixtureUserType::kLaser;
    if (CanFX())
        return FixtureUserType::kEffect;
    if (CanMove())
        return FixtureUserType::kMoving;
    if (CanWash())
        return FixtureUserType::kWash;
    if (CanMulti())
        return FixtureUserType::kMultiCell;
    // A mode with no cells gives kDefault (1) before CanSpot is asked.
    if (GetCellCount() == 0)
        return FixtureUserType::kDefault;
    if (CanSpot())
        return FixtureUserType::kSpot;
    return FixtureUserType::kDefault;
}

bool FixtureModeDefn::HasIntensity() const
{
    return AnyCellHasTypes({kIntensity});
}

bool FixtureModeDefn::HasRGB() const
{
    return AnyCellHasTypes({kRed, kGreen, kBlue});
}

bool FixtureModeDefn::HasCMY() const
{
    return AnyCellHasTypes({kCyan, kMagenta, kYellow});
}

bool FixtureModeDefn::HasHiddenCells() const
{
    return AnyCell([](FixtureCellDefn const& cell) { return cell.IsHidden(); });
}

// ---- checks

bool FixtureModeDefn::IntegrityCheck(std::ostream& report) const
{
    // The declared count, or the footprint when none is declared, is the channel limit each
    // attribute set is tested against.
    const unsigned int limit = GetEffectiveNumChannels();
    bool passed = true;
    for (unsigned int i = 0; i < GetCellCount(); ++i) {
        // Testing goes on after a failure, so the report holds the findings of every cell.
        if (!mCells[i]->GetAttributeSet()->IntegrityTest(limit, report))
            passed = false;
    }
    // The number printed is the count of cells, not a cell's index.
    report << "Cell: " << std::to_string(GetCellCount()) << (passed ? " passed " : " failed ")
           << "integrity check\r\n";
    return passed;
}

bool FixtureModeDefn::operator==(FixtureModeDefn const& other) const
{
    if (GetCellCount() != other.GetCellCount())
        return false;
    // Cells are compared by position, so the same cells in another order compare unequal.
    for (unsigned int i = 0; i < GetCellCount(); ++i) {
        if (*mCells[i] != *other.mCells[i])
            return false;
    }
    return true;
}

} // namespace lxe
