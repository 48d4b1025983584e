#pragma once

// lxe::FixtureModeDefn: one DMX mode of a fixture definition: its cells in
// order (owned), its macros by name, its name and a declared channel count,
// 0 meaning "computed from the attributes" (the channel footprint). Once the
// mode belongs to a definition, the mode, its cells and their attribute sets
// have that definition as owner.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/FixtureAttributes.h"
#include "KSEngineBase/Fixture/FixtureCellDefn.h"
#include "KSEngineBase/Fixture/FixtureMacro.h"
#include "json++/jsonxx.h"
#include "util/IndirectArray.h"

#include <cstdint>
#include <iosfwd>
#include <set>
#include <vector>

namespace lxe {

class FixtureDefn;

// The kind of engine fixture a mode proposes (the engine's IFixture::UserType).
namespace FixtureUserType {
constexpr std::uint16_t kDefault = 1;
constexpr std::uint16_t kWash = 2;
constexpr std::uint16_t kMoving = 5;
constexpr std::uint16_t kSpot = 8;
constexpr std::uint16_t kMultiCell = 11;
constexpr std::uint16_t kEffect = 13;
constexpr std::uint16_t kSmoke = 16;
constexpr std::uint16_t kLaser = 17;
} // namespace FixtureUserType

class FixtureModeDefn {
public:
    FixtureModeDefn();
    explicit FixtureModeDefn(char const* name);
    FixtureModeDefn(CAF::String const& name, unsigned int numChannels);
    // No owner; copies of the cells (with copied attribute sets) and macros.
    FixtureModeDefn(FixtureModeDefn const& other);
    // Throw CAF::XCAF and jsonxx::cjj::XJson for unreadable content.
    FixtureModeDefn(FixtureDefn* owner, CAF::InStream& in);
    FixtureModeDefn(FixtureDefn* owner, jsonxx::Object const& json);
    // One unnamed cell that takes the set; the declared count is its footprint.
    FixtureModeDefn(FixtureDefn* owner, FixtureAttributes* attributes);
    FixtureModeDefn& operator=(FixtureModeDefn const&) = delete;
    ~FixtureModeDefn();

    void Read(CAF::InStream& in);
    void Write(CAF::OutStream& out) const;
    // Only on a mode without cells.
    void FromJson(jsonxx::Object const& json);
    void ToJson(jsonxx::Object& json) const;

    void SetOwner(FixtureDefn* owner);
    void SetName(CAF::String const& name) { mName = name; }
    void SetNumChannels(unsigned int numChannels) { mNumChannels = numChannels; }
    FixtureCellDefn* AddCell(FixtureAttributes* attributes);
    FixtureCellDefn* AddCell(AttributeEntryArray const& entries);
    // Takes the cell; its owner is not changed.
    FixtureCellDefn* AddCell(FixtureCellDefn* cell);
    void AddMacro(FixtureMacro const& macro) { mMacros.Add(macro); }
    FixtureMacro const* FindMacro(CAF::String const& name) const { return mMacros.Find(name); }

    // 1 + the highest channel any attribute uses; 1 when none is used.
    unsigned int CalculateDMXChannels() const;
    // The declared count, else the footprint.
    unsigned int GetEffectiveNumChannels() const;
    // Throws the std::string "ASSERT failed" when two cells use one channel.
    std::set<std::int32_t> GetDefinedChannels() const;
    unsigned int GetTotalNumAttributes() const;
    std::vector<FixtureAttribute*> GetAllAttributes() const;

    bool CanWash() const;
    bool CanMove() const;
    bool CanSpot() const;
    bool CanFX() const;
    bool CanStrobe() const;
    bool CanSmoke() const;
    bool CanLaser() const;
    bool CanMulti() const { return GetCellCount() > 1; }
    std::uint16_t getDefaultType() const;
    bool HasIntensity() const;
    bool HasRGB() const;
    bool HasCMY() const;
    bool HasHiddenCells() const;

    // Writes each cell's findings and a summary line, all ended by CR LF.
    bool IntegrityCheck(std::ostream& report) const;
    // Cells equal pairwise; names, macros and counts take no part.
    bool operator==(FixtureModeDefn const& other) const;
    bool operator!=(FixtureModeDefn const& other) const { return !(*this == other); }

    CAF::String const& GetName() const { return mName; }
    unsigned int GetNumChannels() const { return mNumChannels; }
    unsigned int GetCellCount() const { return mCells.Count(); }
    // Null for a number out of range.
    FixtureCellDefn* GetCell(unsigned int index) const;
    FixtureMacros const& GetMacros() const { return mMacros; }
    FixtureDefn* GetOwner() const { return mOwner; }

private:
    template <class Test>
    bool AnyCell(Test test) const;
    bool AnyCellHasTypes(std::initializer_list<std::uint32_t> types) const;

    FixtureDefn* mOwner = nullptr;
    utl::IndirectArray<FixtureCellDefn, utl::OwnsLifetimeManager<FixtureCellDefn>> mCells;
    FixtureMacros mMacros;
    CAF::String mName;
    std::uint32_t mNumChannels = 0;
};

} // namespace lxe
