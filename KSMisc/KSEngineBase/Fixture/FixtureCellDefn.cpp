/*
 * Implements a cell definition: its versioned record and JSON form, hiding master cells by name,
 * and capability tests that search the attribute set for type names. Read and FromJson each build
 * the attribute set, so they run only on a cell that has none yet.
 */
#include "KSEngineBase/Fixture/FixtureCellDefn.h"

#include "Base/Assert.h"
#include "KSEngineBase/Fixture/RecordIO.h"
#include "KSEngineBase/Fixture/Utf8Text.h"
#include "json++/cjj.h"

namespace lxe {
namespace {

// Version 1 holds only the attributes, 2 adds the name, 3 the hidden flag; Write always writes all
// three.
constexpr std::uint32_t kRecordVersion = 3;
constexpr std::uint32_t kFirstNameVersion = 2;
constexpr std::uint32_t kFirstHiddenVersion = 3;

constexpr char kAttributesKey[] = "attributes";
constexpr char kCellNameKey[] = "cellname";
constexpr char kHiddenKey[] = "hidden";

// The text is taken by value, so changing its case stays local; find returns a negative position
// when the part is absent. Only the text changes case, so the part must already be upper case.
bool ContainsUpper(CAF::String text, char const* upperPart)
{
    text.to_upper();
    return text.find(CAF::String(upperPart)) >= 0;
}

bool ContainsLower(CAF::String text, char const* lowerPart)
{
    text.to_lower();
    return text.find(CAF::String(lowerPart)) >= 0;
}

} // namespace

FixtureCellDefn::FixtureCellDefn() : mAttributes(std::make_unique<FixtureAttributes>())
{
}

FixtureCellDefn::FixtureCellDefn(FixtureDefn* owner, CAF::String const& name)
    : mOwner(owner), mAttributes(std::make_unique<FixtureAttributes>()), mName(name)
{
}

// The owner stays null; SetOwner attaches the copy and its attribute set.
FixtureCellDefn::FixtureCellDefn(FixtureCellDefn const& other)
    : mAttributes(std::make_unique<FixtureAttributes>(*other.mAttributes)), mName(other.mName),
      mHidden(other.mHidden)
{
}

FixtureCellDefn::FixtureCellDefn(FixtureDefn* owner, CAF::InStream& in) : mOwner(owner)
{
    Read(in);
}

FixtureCellDefn::FixtureCellDefn(FixtureDefn* owner, jsonxx::Object const& json) : mOwner(owner)
{
    FromJson(json);
}

FixtureCellDefn::FixtureCellDefn(FixtureDefn* owner, FixtureAttributes* attributes)
    : mOwner(owner), mAttributes(attributes)
{
}

FixtureCellDefn::~FixtureCellDefn() = default;

void FixtureCellDefn::SetOwner(FixtureDefn* owner)
{
    mOwner = owner;
    mAttributes->SetOwner(owner);
}

void FixtureCellDefn::Read(CAF::InStream& in)
{
    KS_ASSERT(mAttributes == nullptr);
    const std::uint32_t version = record::ReadU32(in);
    // Version 0 and versions above 3 are refused.
    if (version < 1 || version > kRecordVersion)
        record::RefuseRecord();
    mAttributes = std::make_unique<FixtureAttributes>(mOwner, in);
    if (version >= kFirstNameVersion) {
        mName = record::ReadString(in);
        // A name containing MASTER marks the cell hidden; in a version 3 record the flag read next
        // replaces that result.
        HideMasterCell();
    }
    if (version >= kFirstHiddenVersion)
        mHidden = record::ReadFlag(in);
}

void FixtureCellDefn::Write(CAF::OutStream& out) const
{
    record::WriteU32(out, kRecordVersion);
    mAttributes->Write(out);
    record::WriteString(out, mName);
    record::WriteFlag(out, mHidden);
}

void FixtureCellDefn::FromJson(jsonxx::Object const& json)
{
    KS_ASSERT(mAttributes == nullptr);
    using namespace jsonxx::cjj;
    // Attributes are required; the name and hidden flag are used only when present with the
    // expected type, else the defaults remain.
    InOrder members(json);
    const jsonxx::Value* attributes = members.Next(kAttributesKey);
    const jsonxx::Value* name = members.Next(kCellNameKey);
    const jsonxx::Value* hidden = members.Next(kHiddenKey);
    mAttributes = std::make_unique<FixtureAttributes>(mOwner, Required<jsonxx::Object>(attributes));
    if (auto const* text = As<jsonxx::String>(name))
        mName = CAF::String(*text);
    if (auto const* flag = As<jsonxx::Boolean>(hidden))
        mHidden = *flag;
    // Runs after the hidden flag is read, so a master cell is hidden whatever the JSON says.
    HideMasterCell();
}

void FixtureCellDefn::ToJson(jsonxx::Object& json) const
{
    jsonxx::Object attributes;
    mAttributes->ToJson(attributes);
    json.import(kAttributesKey, std::move(attributes));
    json.import(kCellNameKey, ToUtf8(mName));
    json.import(kHiddenKey, mHidden);
}

// A master cell controls the others; the user does not see it.
void FixtureCellDefn::HideMasterCell()
{
    // Case-insensitive: "Master Dimmer" hides the cell; this never clears the flag.
    if (ContainsUpper(mName, "MASTER"))
        mHidden = true;
}

bool FixtureCellDefn::NameContains(char const* lowerText) const
{
    return ContainsLower(mName, lowerText);
}

bool FixtureCellDefn::HasAttribute(CAF::String const& typeName) const
{
    // Linear scan comparing each attribute type's string form exactly, case included.
    for (unsigned int i = 0; i < mAttributes->GetCount(); ++i) {
        if (mAttributes->GetAt(i)->GetType().ToString() == typeName)
            return true;
    }
    return false;
}

bool FixtureCellDefn::CanWash() const
{
    // Red, Green and Blue count only together; any one of Colour, White or UV is enough.
    return (HasAttribute("Red") && HasAttribute("Green") && HasAttribute("Blue")) || HasAttribute("Colour")
        || HasAttribute("White") || HasAttribute("UV");
}

bool FixtureCellDefn::CanMove() const
{
    return HasAttribute("Pan") || HasAttribute("Tilt");
}

bool FixtureCellDefn::CanSpot() const
{
    return HasAttribute("Intensity") || CanWash();
}

bool FixtureCellDefn::CanFX() const
{
    return HasAttribute("Fx") || HasAttribute("Fx2") || HasAttribute("Fx3") || NameContains("fxlight");
}

bool FixtureCellDefn::CanStrobe() const
{
    return HasAttribute("Strobe") || HasAttribute("Intensity") || CanWash();
}

bool FixtureCellDefn::CanSmoke() const
{
    return HasAttribute("Smoke");
}

bool FixtureCellDefn::CanLaser() const
{
    // X, Y and Z count only together; otherwise a name containing "laser" in any case is enough.
    return (HasAttribute("X") && HasAttribute("Y") && HasAttribute("Z")) || NameContains("laser");
}

bool FixtureCellDefn::operator==(FixtureCellDefn const& other) const
{
    return *mAttributes == *other.mAttributes;
}

} // namespace lxe
