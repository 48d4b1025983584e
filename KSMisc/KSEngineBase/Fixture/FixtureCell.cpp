/*
 * Implements the engine cell of a fixture as a reference-counted COM-style object. Its names,
 * texts, waylines, channel number and scale are adjusters registered on its own site, and it
 * provides property access by adjuster id and a versioned binary record. Both constructors run
 * Init first, so the adjusters exist before a name is set or a record is read. What the cell
 * cannot answer goes to its fixture: the start dimmer when the class is not addressed per cell,
 * the light class, the position property and any adjuster id its own site lacks. Write and Read
 * must keep the same field order.
 */
#include "KSEngineBase/Fixture/FixtureCell.h"

#include "Base/Assert.h"
#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/Client/QueryAnswer.h"
#include "CAF/Client/Variant/CAFVariant.h"
#include "KSEngineBase/Client/EngineTypes.h"
#include "KSEngineBase/Fixture/FixtureCellDefn.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSEngineBase/Fixture/RecordIO.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace lxe {

namespace {

using namespace FixtureCellAdjusterId;

// Written once before the pairs and again before each pair; a stored version above this makes the
// reader throw NeedAppUpdate.
constexpr std::uint32_t kCalibrationVersion = 1;
// Zero bytes written after the waylines, then read back and dropped, so the record layout keeps
// this gap.
constexpr unsigned int kReservedBytes = 16;

// A stored interface variant's object, without a reference.
IUnknown* InterfaceOf(CAFVariantRep const& value)
{
    // Only the low 16 bits hold the data type. The pointer's bytes are copied out of mData and no
    // reference is added for the caller.
    KS_ASSERT((value.mType & 0xFFFFu) == kDT_IUnknown);
    IUnknown* object = nullptr;
    std::memcpy(&object, value.mData, sizeof object);
    KS_ASSERT(object != nullptr);
    return object;
}

// Writes one entry per element of data.mPairs, each as version, first, second, with the signed
// values cast to unsigned 32 bits.
void WriteCalibration(CAF::OutStream& out, CalibrationData const& data)
{
    record::WriteU32(out, kCalibrationVersion);
    for (CalibrationData::Pair const& pair : data.mPairs) {
        record::WriteU32(out, kCalibrationVersion);
        record::WriteU32(out, static_cast<std::uint32_t>(pair.mFirst));
        record::WriteU32(out, static_cast<std::uint32_t>(pair.mSecond));
    }
}

// Fills the existing pairs in place, so the number of pairs read is the number CalibrationData
// already holds; the signed values survive the unsigned round trip.
void ReadCalibration(CAF::InStream& in, CalibrationData& data)
{
    if (record::ReadU32(in) > kCalibrationVersion)
        throw NeedAppUpdate();
    for (CalibrationData::Pair& pair : data.mPairs) {
        if (record::ReadU32(in) > kCalibrationVersion)
            throw NeedAppUpdate();
        pair.mFirst = static_cast<std::int32_t>(record::ReadU32(in));
        pair.mSecond = static_cast<std::int32_t>(record::ReadU32(in));
    }
}

} // namespace

CAF::String gGetInstanceName()
{
    // Pre-increment makes the first name "Fixture 1", the next "Fixture 2", for the whole process.
    static std::atomic<unsigned int> sCount{0};
    return CAF::String(("Fixture " + std::to_string(++sCount)).c_str());
}

FixtureCell::FixtureCell(IFixtureClass*, IFixture* fixture, FixtureCellDefn const& defn, int index)
    : mCompartmentIndex(static_cast<std::uint32_t>(index)), mFixture(fixture), mHidden(defn.IsHidden())
{
    // Once Init has registered the adjusters, a fresh numbered name replaces the channel name; the
    // hidden flag is copied from the cell definition.
    Init();
    mChannelName.Set(gGetInstanceName(), false);
}

FixtureCell::FixtureCell(CAFId, IBinInStream* stream)
{
    // No fixture is set on this path; mFixture stays null until the owner calls SetFixture, and
    // calls that reach the fixture assert on it until then.
    Init();
    Read(stream);
}

FixtureCell::~FixtureCell() = default;

void FixtureCell::Init()
{
    CAFObjectDiags::Init();
    mChannelName.mDescription = "Channel name";
    mGroup.mDescription = "Group name";
    mGel.mDescription = "Gel Type";
    mGobo.mDescription = "Gobo Type";
    mPurpose.mDescription = "Purpose";
    mNotes.mDescription = "Fixture Notes";
    for (int i = 0; i < kNumWaylines; ++i)
        mWaylines[i].mDescription = CAF::String(("Wayline " + std::to_string(i + 1)).c_str());
    // Holds the channel number plus 1, so this range of -1 to 10000 matches channel numbers -2 to
    // 9999.
    mChannelNumber.Setup(-1, 10000, -1, CAF::String());
    mScale.mDescription = "Scale";
    mScale.Setup(0, 100, 100, CAF::String("%"));
    // Registers the texts, then the waylines, then the two numbers on the cell's own site, which
    // GetAdjuster searches before the fixture's.
    for (Adjuster* adjuster : {&mChannelName, &mGroup, &mGel, &mGobo, &mPurpose, &mNotes})
        AddAdjuster(adjuster);
    for (ADJ::StringAdjuster& wayline : mWaylines)
        AddAdjuster(&wayline);
    AddAdjuster(&mChannelNumber);
    AddAdjuster(&mScale);
}

// ---- IUnknown

HRESULT FixtureCell::QueryInterface(_GUID const& iid, void** out)
{
    // Each supported interface is handed out through a cast to its own base, so the pointer
    // matches the face asked for; an unknown iid reaches the final call with false.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IFixtureCell))
        return CAF::HandOut(static_cast<IFixtureCell*>(this), true, out);
    if (IsEqualGUID(iid, IID_IPersistObject))
        return CAF::HandOut(static_cast<IPersistObject*>(this), true, out);
    if (IsEqualGUID(iid, IID_ISubject))
        return CAF::HandOut(static_cast<ISubject*>(this), true, out);
    if (IsEqualGUID(iid, IID_IAdjusterSite))
        return CAF::HandOut(static_cast<IAdjusterSite*>(this), true, out);
    if (IsEqualGUID(iid, IID_IProperties))
        return CAF::HandOut(static_cast<IProperties*>(this), true, out);
    return CAF::HandOut(static_cast<IFixtureCell*>(this), false, out);
}

ULONG FixtureCell::AddRef()
{
    return static_cast<ULONG>(++mRefCount);
}

ULONG FixtureCell::Release()
{
    // The object deletes itself when the count reaches 0; the count after the decrement is
    // returned, so 0 means the object is gone.
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

// ---- IFixtureCell

HRESULT FixtureCell::GetCompartmentIndex(unsigned int* index)
{
    *index = mCompartmentIndex;
    return S_OK;
}

// The caller gets a reference; a cell without a fixture yields null and still S_OK.
HRESULT FixtureCell::GetFixture(IFixture** out)
{
    *out = mFixture;
    if (mFixture != nullptr)
        mFixture->AddRef();
    return S_OK;
}

HRESULT FixtureCell::GetInstanceName(ICAFString** out)
{
    mChannelName.Str().GetADIStringI(out);
    return S_OK;
}

HRESULT FixtureCell::GetLightClass(IFixtureClass** out)
{
    *out = mFixture != nullptr ? mFixture->GetFixtureClass() : nullptr;
    if (*out != nullptr)
        (*out)->AddRef();
    return S_OK;
}

AddressType FixtureCell::FixtureAddressType() const
{
    KS_ASSERT(mFixture != nullptr);
    // The class must be a FixtureClass, because the address type is read from its field.
    auto const* fixtureClass = dynamic_cast<FixtureClass const*>(mFixture->GetFixtureClass());
    KS_ASSERT(fixtureClass != nullptr);
    return fixtureClass->mAddressType;
}

HRESULT FixtureCell::GetStartDimmer(long* dimmer) const
{
    // A class addressed per cell keeps a start dimmer in each cell; otherwise every cell reports
    // the fixture's.
    if (FixtureAddressType() == kAddressPerCell)
        *dimmer = static_cast<long>(mOwnStartDimmer);
    else
        mFixture->GetStartDimmer(dimmer);
    return S_OK;
}

HRESULT FixtureCell::GetNumberOfChannels(unsigned int*)
{
    KS_ASSERT_TEXT(false, "0");
    return E_NOTIMPL;
}

HRESULT FixtureCell::SetInstanceName(ICAFString* name)
{
    mChannelName.Set(CAF::String(name), false);
    return S_OK;
}

HRESULT FixtureCell::SetStartDimmer(long dimmer)
{
    // Capped above only: 20000 becomes 10239, while a negative value passes through.
    dimmer = std::min(dimmer, kMaxStartDimmer);
    if (FixtureAddressType() == kAddressPerCell)
        mOwnStartDimmer = dimmer;
    else
        mFixture->SetStartDimmer(dimmer);
    CellStartDimmerChange change{this, static_cast<long>(mOwnStartDimmer)};
    NotifyObservers(StartDimmerEvent::GetId(), &change);
    return S_OK;
}

HRESULT FixtureCell::GetWayline(unsigned int index, ICAFString** out)
{
    *out = nullptr;
    // Valid indexes are 0 to 3; outside that, *out stays null and E_FAIL is returned.
    if (index >= kNumWaylines)
        return E_FAIL;
    mWaylines[index].Str().GetADIStringI(out);
    return S_OK;
}

HRESULT FixtureCell::SetWayline(unsigned int index, ICAFString* text)
{
    if (index >= kNumWaylines)
        return E_FAIL;
    mWaylines[index].Set(CAF::String(text), false);
    return S_OK;
}

HRESULT FixtureCell::GetGroup(ICAFString** out)
{
    mGroup.Str().GetADIStringI(out);
    return S_OK;
}

HRESULT FixtureCell::SetGroup(ICAFString* text)
{
    mGroup.Set(CAF::String(text), false);
    return S_OK;
}

HRESULT FixtureCell::GetGel(ICAFString** out)
{
    mGel.Str().GetADIStringI(out);
    return S_OK;
}

HRESULT FixtureCell::SetGel(ICAFString* text)
{
    mGel.Set(CAF::String(text), false);
    return S_OK;
}

HRESULT FixtureCell::GetTypeName(ICAFString** out)
{
    KS_ASSERT(mFixture != nullptr);
    IFixtureClass* fixtureClass = mFixture->GetFixtureClass();
    KS_ASSERT(fixtureClass != nullptr);
    ICAFString* name = nullptr;
    fixtureClass->GetLightName(&name);
    CAF::String text = CAF::AdoptString(name);
    // The compartment is shown one-based: a class named "Spot" with index 2 gives "Spot: 3".
    text += ": ";
    text += std::to_string(mCompartmentIndex + 1).c_str();
    text.GetADIStringI(out);
    return S_OK;
}

HRESULT FixtureCell::InvokePropertiesDialog(void*)
{
    return S_OK;
}

HRESULT FixtureCell::CreateSceneInstance(IScene*, unsigned int, ISceneFixture**)
{
    KS_ASSERT_TEXT(false, "0");
    return E_NOTIMPL;
}

// Undoes the plus 1 of the stored value, so a stored 0 reads as -1.
HRESULT FixtureCell::GetChannelNumber(long* number) const
{
    *number = static_cast<long>(mChannelNumber.Value()) - 1;
    return S_OK;
}

HRESULT FixtureCell::GetHidden(bool* hidden) const
{
    *hidden = mHidden;
    return S_OK;
}

HRESULT FixtureCell::GetCalibrationData(CalibrationData const** out) const
{
    *out = &mCalibrationData;
    return S_OK;
}

HRESULT FixtureCell::SetCalibrationData(CalibrationData const* data)
{
    mCalibrationData = *data;
    return S_OK;
}

HRESULT FixtureCell::GetCalcPosition(POINT3* out)
{
    *out = mCalcPosition;
    return S_OK;
}

std::uint8_t FixtureCell::GetFixtureScale() const
{
    // The scale is a percentage from 0 to 100, turned into a dimmer value.
    return PercentToDimmerValue(static_cast<int>(mScale.Value()));
}

HRESULT FixtureCell::GetFixtureSettings(FixtureSettings* out)
{
    out->mFlag1 = mSettings2;
    out->mFlag2 = mSettings1;
    out->mFlag3 = mSettings3;
    return S_OK;
}

// Stores the clamped number plus 1: 5 is kept as 6, 20000 as 10000, -7 as -1. The channel pointer
// is kept as given, without a reference.
HRESULT FixtureCell::SetChannelNumber(long number, IChannel* channel)
{
    mChannel = channel;
    // Limited first, so that no number overflows on its way to the adjuster.
    mChannelNumber.Set(static_cast<int>(std::clamp(number, -2L, 9999L) + 1), true);
    return S_OK;
}

// ---- IProperties

COMPtr<IAdjusterSite> FixtureCell::FixtureSite() const
{
    KS_ASSERT(mFixture != nullptr);
    COMPtr<IAdjusterSite> site;
    mFixture->QueryInterface(IID_IAdjusterSite, site.ReceiveVoid());
    KS_ASSERT(site.IsValid());
    return site;
}

HRESULT FixtureCell::SetProperty(unsigned int id, CAFVariantRep const* value)
{
    // The position is not an adjuster: the variant's object must answer IPosition and is set on
    // the fixture.
    if (id == kPosition) {
        KS_ASSERT(mFixture != nullptr);
        COMPtr<IPosition> position;
        InterfaceOf(*value)->QueryInterface(IID_IPosition, position.ReceiveVoid());
        KS_ASSERT(position.IsValid());
        mFixture->SetPosition(position);
        return S_OK;
    }
    // Other ids go through GetAdjuster, so fixture adjusters can be set through the cell; S_FALSE
    // when neither site has the id.
    COMPtr<IAdjuster> adjuster;
    GetAdjuster(id, adjuster.Receive());
    if (!adjuster.IsValid())
        return S_FALSE;
    adjuster->SetValue(value);
    return S_OK;
}

HRESULT FixtureCell::GetProperty(unsigned int id, CAFVariantRep* out) const
{
    if (id == kPosition) {
        KS_ASSERT(mFixture != nullptr);
        COMPtr<IPosition> position;
        mFixture->GetPosition(position.Receive());
        IUnknown* object = position.Get();
        CAF::Variant::Assign(*out, kDT_IUnknown, &object);
        return S_OK;
    }
    COMPtr<IAdjuster> adjuster;
    // GetAdjuster is declared non-const, hence the cast.
    const_cast<FixtureCell*>(this)->GetAdjuster(id, adjuster.Receive());
    if (!adjuster.IsValid())
        return S_FALSE;
    adjuster->GetValue(out);
    return S_OK;
}

HRESULT FixtureCell::GetProperties(IPropertiesDescription** out) const
{
    *out = nullptr;
    return S_OK;
}

// ---- IPersistObject

HRESULT FixtureCell::Write(IBinOutStream* stream) const
{
    CAF::OutStream out(stream);
    // Always writes the current version with every field, in the order Read expects.
    record::WriteU32(out, kRecordVersion);
    record::WriteString(out, mChannelName.Str());
    record::WriteU32(out, static_cast<std::uint32_t>(mOwnStartDimmer));
    record::WriteString(out, mGroup.Str());
    record::WriteString(out, mGel.Str());
    record::WriteU32(out, mCompartmentIndex);
    record::WriteString(out, mGobo.Str());
    record::WriteString(out, mPurpose.Str());
    record::WriteString(out, mNotes.Str());
    for (ADJ::StringAdjuster const& wayline : mWaylines)
        record::WriteString(out, wayline.Str());
    const unsigned char reserved[kReservedBytes] = {};
    out->WriteBytes(reserved, kReservedBytes);
    WriteCalibration(out, mCalibrationData);
    record::WriteFlag(out, mSettings1);
    record::WriteFlag(out, mSettings2);
    record::WriteFlag(out, mSettings3);
    record::WriteFlag(out, mHidden);
    // Returns the stream's state, so a failed write shows up only here.
    return out->StreamState();
}

HRESULT FixtureCell::Read(IBinInStream* stream)
{
    CAF::InStream in(stream);
    const std::uint32_t version = record::ReadU32(in);
    // Newer records throw. Older ones lack trailing fields, which keep their prior values: version
    // 3 adds the first two settings flags, 4 the third, 5 the hidden flag.
    if (version > kRecordVersion)
        throw NeedAppUpdate();
    mChannelName.Set(record::ReadString(in), false);
    // Stored as 32 bits, so the signed cast brings back a negative start dimmer such as -1.
    mOwnStartDimmer = static_cast<std::int32_t>(record::ReadU32(in));
    mGroup.Set(record::ReadString(in), false);
    mGel.Set(record::ReadString(in), false);
    mCompartmentIndex = record::ReadU32(in);
    mGobo.Set(record::ReadString(in), false);
    mPurpose.Set(record::ReadString(in), false);
    mNotes.Set(record::ReadString(in), false);
    for (ADJ::StringAdjuster& wayline : mWaylines)
        wayline.Set(record::ReadString(in), false);
    unsigned char reserved[kReservedBytes];
    record::ReadBytes(in, reserved, kReservedBytes);
    ReadCalibration(in, mCalibrationData);
    if (version >= 3) {
        mSettings1 = record::ReadFlag(in);
        mSettings2 = record::ReadFlag(in);
    }
    if (version >= 4)
        mSettings3 = record::ReadFlag(in);
    if (version >= 5)
        mHidden = record::ReadFlag(in);
    return in->StreamState();
}

HRESULT FixtureCell::GetObjId(unsigned int* classId) const
{
    *classId = TypeId::GetId();
    return S_OK;
}

// ---- the site

HRESULT FixtureCell::GetAdjuster(unsigned int id, IAdjuster** out)
{
    // The cell's own adjusters win; an id it lacks is looked up on the fixture's site, and *out
    // stays null if neither has it.
    AdjusterSite::GetAdjuster(id, out);
    if (*out == nullptr && mFixture != nullptr)
        FixtureSite()->GetAdjuster(id, out);
    return S_OK;
}

CAF::String FixtureCell::GetModifyDescription(Adjuster* adj)
{
    CAF::String text("Change channel");
    // Uses the stored channel value, which is the channel number plus 1.
    text += ADJ::IntBase::IntToString(static_cast<int>(mChannelNumber.Value()));
    text += " ";
    text += adj->GetName();
    return text;
}

} // namespace lxe
