/*
 * Wraps a fixture definition in a reference-counted framework object that answers IFixtureClass,
 * IPersistObject and IAdjusterSite queries, and stubs IDataObject. Each constructor except the
 * full-data one runs Init, which enters the class in a process-wide list of live classes and
 * adopts the data's adjusters into the class's own site. Readers then fill the fields from a
 * record, JSON or enciphered text. The list entry removes the class again when it is destroyed,
 * including when a reader throws after Init. Mode and cell lookups go through asserting helpers,
 * so callers must keep indices in range.
 */
#include "KSEngineBase/Fixture/FixtureClass.h"

#include "Base/Assert.h"
#include "KSEngineBase/Fixture/Fixture.h"
#include "KSEngineBase/Fixture/FixtureModeDefn.h"
#include "KSEngineBase/Fixture/Utf8Text.h"
#include "util/IndirectArray.h"

#include <mutex>
#include <ostream>

namespace lxe {

namespace {

using namespace FixtureAdjusterId;

// Every class that ran Init, in order. Classes are built and destroyed on the
// sync threads too, so the list has its own lock. Never destroyed: classes
// may outlive the statics of this unit.
struct LiveClasses {
    std::mutex mLock;
    // Enter adds to this list and ~LiveClassEntry detaches from it, and GetLiveClassCount reads
    // its count; each of these holds mLock while it does so.
    utl::IndirectArray<FixtureClass, utl::OwnsLifetimeManager<FixtureClass>> mLightClasses{
        32, 0, 32, false, true};
};

LiveClasses& GetLiveClasses()
{
    // A function-local static is initialised once even when the first calls race, so sync threads
    // that build classes at start-up all share one list.
    static LiveClasses* const sLiveClasses = new LiveClasses;
    return *sLiveClasses;
}

// The mode and cell numbers that callers must keep in range.
FixtureModeDefn& ModeInRange(FixtureDefn const& defn, unsigned int mode)
{
    // Both helpers assert and then dereference what GetMode or GetCell returns; CellInRange checks
    // the mode before it checks the cell.
    KS_ASSERT_TEXT(mode < defn.GetModeCount(), "i < mCount");
    return *defn.GetMode(mode);
}

FixtureCellDefn& CellInRange(FixtureDefn const& defn, unsigned int mode, unsigned int cell)
{
    FixtureModeDefn& modeDefn = ModeInRange(defn, mode);
    KS_ASSERT_TEXT(cell < modeDefn.GetCellCount(), "i < mCount");
    return *modeDefn.GetCell(cell);
}

} // namespace

std::ostream& StreamTabs(std::ostream& os, int count)
{
    for (int i = 0; i < count; ++i)
        os << '\t';
    return os;
}

// ---- construction

FixtureClass::FixtureClass(sys::ClassId const& classId) : FixtureClassData(classId)
{
    Init();
}

FixtureClass::FixtureClass(sys::ClassId const& classId, std::vector<sys::ClassId> const& history,
                           FixtureFlags const& flags, std::string const& userName, CAF::String name,
                           CAF::String manufacturer, FixtureDefn const& defn)
    : FixtureClassData(classId, history, userName, name, manufacturer, flags, defn)
{
}

// Init touches neither field, so setting them before it is enough.
FixtureClass::FixtureClass(LightType lightType, int compartments)
{
    mLightType = lightType;
    mCompartments = static_cast<std::uint32_t>(compartments);
    Init();
}

FixtureClass::FixtureClass(unsigned int, IBinInStream* stream)
{
    // Init runs first so the site and the list entry exist before Read fills the fields; if Read
    // throws, the entry's destructor removes the half-built class.
    Init();
    Read(stream);
}

FixtureClass::FixtureClass(CAF::String name, CAF::String manufacturer, AttributeEntryArray& entries)
{
    Init();
    mCompartments = 1;
    // Two or more entries give the multi-attribute type, and a single entry gives the default
    // type.
    mLightType = entries.size() > 1 ? kLightTypeMultiAttribute : kLightTypeDefault;
    mName.Set(name, false);
    mManufacturer.Set(manufacturer, false);
    // The class gets exactly one mode, and that mode gets one cell holding every entry.
    auto* mode = new FixtureModeDefn();
    mDefn.Add(mode);
    mode->AddCell(entries);
}

FixtureClass::FixtureClass(FixtureClass const& other)
    : IFixtureClass(), IDataObject(), IPersistObject(), AdjusterSite(other), FixtureClassData(other)
{
    // The base copies leave the copied adjusters with no site; Init then adopts this copy's
    // adjusters into its own site and enters it in the list. The reference count starts again at
    // 0.
    Init();
}

FixtureClass::FixtureClass(CAF::String const& json, unsigned int modificationVersion)
{
    // Init does not reset mModificationVersion, so the library's version survives the parse.
    mModificationVersion = modificationVersion;
    Init();
    FromJson(ToUtf8(json));
}

FixtureClass::FixtureClass(FixtureFormat format, CAF::String const& text, unsigned int modificationVersion)
{
    mModificationVersion = modificationVersion;
    Init();
    switch (format) {
    case kFixtureFormatJson: FromJson(ToUtf8(text)); break;
    case kFixtureFormatEncipheredHex: FromEncryptedHex(text); break;
    // Any other format throws the integer 0, the same as the readers do for unreadable text.
    default: throw 0;
    }
}

FixtureClass::FixtureClass(std::string& encipheredHex, unsigned int modificationVersion)
{
    mModificationVersion = modificationVersion;
    Init();
    FromEncryptedHex(encipheredHex);
}

FixtureClass::FixtureClass(char const* encipheredHex, unsigned int modificationVersion)
{
    mModificationVersion = modificationVersion;
    Init();
    FromEncryptedHex(encipheredHex);
}

FixtureClass::~FixtureClass() = default;

void FixtureClass::Init()
{
    // Resetting the count here means a copy starts with no engine fixtures counted against it.
    mInstanceCount = 0;
    mLiveClassEntry.Enter(this);
    AddAdjuster(&mWeight);
    for (AngleAdjuster& angle : mAngles)
        AddAdjuster(&angle);
    AddAdjuster(&mName);
    AddAdjuster(&mManufacturer);
    AddAdjuster(&mCategory);
}

// ---- the list of live classes

void FixtureClass::LiveClassEntry::Enter(FixtureClass* fixtureClass)
{
    LiveClasses& live = GetLiveClasses();
    const std::lock_guard<std::mutex> lock(live.mLock);
    live.mLightClasses.Add(fixtureClass);
    mClass = fixtureClass;
}

FixtureClass::LiveClassEntry::~LiveClassEntry()
{
    // mClass stays null when Enter never ran, as with the full-data constructor, so there is
    // nothing to detach.
    if (mClass == nullptr)
        return;
    LiveClasses& live = GetLiveClasses();
    const std::lock_guard<std::mutex> lock(live.mLock);
    live.mLightClasses.Detach(mClass);
}

unsigned int FixtureClass::GetLiveClassCount()
{
    LiveClasses& live = GetLiveClasses();
    const std::lock_guard<std::mutex> lock(live.mLock);
    return live.mLightClasses.Count();
}

// ---- IUnknown

HRESULT FixtureClass::QueryInterface(_GUID const& iid, void** out)
{
    // IUnknown is answered through the IFixtureClass face, so both interface ids give the same
    // pointer.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IFixtureClass))
        *out = static_cast<IFixtureClass*>(this);
    else if (IsEqualGUID(iid, IID_IPersistObject))
        *out = static_cast<IPersistObject*>(this);
    else if (IsEqualGUID(iid, IID_IAdjusterSite))
        *out = static_cast<IAdjusterSite*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // A successful query hands out a new reference that the caller must Release.
    AddRef();
    return S_OK;
}

ULONG FixtureClass::AddRef()
{
    return static_cast<ULONG>(++mRefCount);
}

ULONG FixtureClass::Release()
{
    // The decrement and the zero test use one atomic result, so only the thread that drops the
    // last reference deletes the class.
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

// ---- IFixtureClass

HRESULT FixtureClass::Clone(IFixtureClass** out) const
{
    // The copy starts at count 0; the AddRef leaves the caller holding its only reference.
    auto* copy = new FixtureClass(*this);
    copy->AddRef();
    *out = copy;
    return S_OK;
}

HRESULT FixtureClass::GetLightClassId(_GUID const** out)
{
    *out = &mClassId.GetGuid();
    return S_OK;
}

HRESULT FixtureClass::GetLightName(ICAFString** out)
{
    mName.Str().GetADIStringI(out);
    return S_OK;
}

HRESULT FixtureClass::GetManufacturer(ICAFString** out)
{
    mManufacturer.Str().GetADIStringI(out);
    return S_OK;
}

HRESULT FixtureClass::CreateFixture(unsigned int mode, IFixture** out)
{
    *out = nullptr;
    // With two modes, mode 2 gives S_FALSE and a null fixture rather than an error code.
    if (mode >= mDefn.GetModeCount())
        return S_FALSE;
    auto* fixture = new Fixture(this, mode);
    // The new fixture is handed out with one reference, which belongs to the caller.
    fixture->AddRef();
    *out = fixture;
    return S_OK;
}

HRESULT FixtureClass::GetDrawing(IDrawing** out)
{
    *out = mDrawing.Get();
    // A class with no drawing gives null and still returns S_OK.
    if (*out != nullptr)
        (*out)->AddRef();
    return S_OK;
}

HRESULT FixtureClass::EditClass(void*, IIndex*)
{
    return S_OK;
}

HRESULT FixtureClass::GetCategory(ICAFString** out)
{
    mCategory.Str().GetADIStringI(out);
    return S_OK;
}

HRESULT FixtureClass::SetCategory(ICAFString* text)
{
    mCategory.Set(CAF::String(text), false);
    return S_OK;
}

HRESULT FixtureClass::GetGelSize(unsigned int* out) const
{
    *out = mGelSize;
    return S_OK;
}

HRESULT FixtureClass::GetFixtureId(_GUID* out) const
{
    *out = mClassId.GetGuid();
    return S_OK;
}

bool FixtureClass::IsIntelligent() const
{
    return false;
}

unsigned int FixtureClass::GetPowerInWatts() const
{
    return mPower;
}

HRESULT FixtureClass::GetFixtureImageName(ICAFString** out) const
{
    mImage.GetADIStringI(out);
    return S_OK;
}

void FixtureClass::SetImageFileName(ICAFString* name)
{
    mImage = CAF::String(name);
}

void FixtureClass::RefreshFixtureFromImageCache()
{
}

void FixtureClass::SetBeamType(FixtureBeamType type)
{
    mBeamType = type;
}

FixtureBeamType FixtureClass::GetBeamType(FixtureBeamType* out)
{
    *out = mBeamType;
    return mBeamType;
}

HRESULT FixtureClass::GetInfo(FixtureClassInfo* out) const
{
    out->mTiltPanAngle1 = static_cast<float>(mTiltPanAngles[0].Value());
    out->mTiltPanAngle2 = static_cast<float>(mTiltPanAngles[1].Value());
    out->mWeight = static_cast<float>(mWeight.Value());
    out->mPower = mPower;
    out->mCompartments = mCompartments;
    // The flags become 0 or 1; mIntelligent is always 0 because IsIntelligent always returns
    // false.
    out->mSwitch2 = mSwitch2 ? 1 : 0;
    out->mIntelligent = IsIntelligent() ? 1 : 0;
    return S_OK;
}

IAdjuster* FixtureClass::GetWeight()
{
    return &mWeight;
}

unsigned int FixtureClass::GetHomePanTilt(unsigned int* pan, unsigned int* tilt) const
{
    *pan = mHomePan;
    *tilt = mHomeTilt;
    return mHomeTilt;
}

void FixtureClass::SetHomePanTilt(unsigned int pan, unsigned int tilt)
{
    mHomePan = pan;
    mHomeTilt = tilt;
}

bool FixtureClass::GetAttributeInfo(unsigned int mode, unsigned int cell, unsigned int attribute,
                                    AttributeDefnStruct* out) const
{
    *out = AttributeDefnStruct();
    return mDefn.GetAttributeDefn(mode, cell, AttributeType(attribute), out);
}

unsigned int FixtureClass::GetNumAttributes(unsigned int mode, unsigned int* out) const
{
    *out = ModeInRange(mDefn, mode).GetTotalNumAttributes();
    return *out;
}

unsigned int FixtureClass::GetNumAttributes(unsigned int mode, unsigned int count, unsigned int* out) const
{
    unsigned int perFixture = 0;
    // The cast selects the two-argument overload through the interface. For example, 8 attributes
    // per fixture and a count of 3 give *out 24 and a return value of 8.
    const unsigned int result = static_cast<IFixtureClass const*>(this)->GetNumAttributes(mode, &perFixture);
    *out = count * perFixture;
    return result;
}

unsigned int FixtureClass::GetNumAttributesOnCell(unsigned int mode, unsigned int cell,
                                                  unsigned int* out) const
{
    *out = CellInRange(mDefn, mode, cell).GetAttributeSet()->GetCount();
    return *out;
}

unsigned int FixtureClass::GetNumOfCells(unsigned int mode, unsigned int* out) const
{
    *out = ModeInRange(mDefn, mode).GetCellCount();
    return *out;
}

HRESULT FixtureClass::GetJsonDefn(ICAFString** out)
{
    AsJson().GetADIStringI(out);
    return S_OK;
}

HRESULT FixtureClass::AsDBRep(unsigned int* format, ICAFString** out)
{
    *format = kFixtureFormatEncipheredHex;
    // The database form is always the enciphered hexadecimal text, and *format says so.
    AsEncryptedHex().GetADIStringI(out);
    return S_OK;
}

AddressType FixtureClass::GetDMXAddressType(AddressType* out)
{
    *out = mAddressType;
    return mAddressType;
}

// ---- IDataObject

HRESULT FixtureClass::GetData(tagFORMATETC*, tagSTGMEDIUM*)
{
    return E_NOTIMPL;
}

HRESULT FixtureClass::GetDataHere(tagFORMATETC*, tagSTGMEDIUM*)
{
    return E_NOTIMPL;
}

HRESULT FixtureClass::QueryGetData(tagFORMATETC*)
{
    return E_NOTIMPL;
}

HRESULT FixtureClass::GetCanonicalFormatEtc(tagFORMATETC*, tagFORMATETC*)
{
    return E_NOTIMPL;
}

HRESULT FixtureClass::SetData(tagFORMATETC*, tagSTGMEDIUM*, int)
{
    return E_NOTIMPL;
}

HRESULT FixtureClass::EnumFormatEtc(std::uint32_t, IEnumFORMATETC**)
{
    return E_NOTIMPL;
}

HRESULT FixtureClass::DAdvise(tagFORMATETC*, std::uint32_t, IAdviseSink*, std::uint32_t*)
{
    return E_NOTIMPL;
}

HRESULT FixtureClass::DUnadvise(std::uint32_t)
{
    return E_NOTIMPL;
}

HRESULT FixtureClass::EnumDAdvise(IEnumSTATDATA**)
{
    return E_NOTIMPL;
}

// ---- IPersistObject and IAdjusterSite

HRESULT FixtureClass::GetObjId(unsigned int* classId) const
{
    *classId = TypeId::GetId();
    return S_OK;
}

HRESULT FixtureClass::GetAdjuster(unsigned int id, IAdjuster** out)
{
    *out = nullptr;
    // Angles 2 and 4 exist only for beam type 1, and angles 5 and 6 only for beam type 2. For any
    // other beam type they give S_FALSE with a null adjuster.
    switch (id) {
    case kAngle2:
    case kAngle4:
        if (mBeamType != kBeamType1)
            return S_FALSE;
        break;
    case kAngle5:
    case kAngle6:
        if (mBeamType != kBeamType2)
            return S_FALSE;
        break;
    case kImage:
    case kSymbol: {
        // Counted by itself, so that the holder's last Release frees it.
        auto* text = new ADJ::StringAdjuster(Adjuster::kLifeTimeOwn, id, id);
        // The new adjuster takes a copy of the current text, so editing it does not change mImage
        // or mSymbol.
        text->Set(id == kImage ? mImage : mSymbol, false);
        text->AddRef();
        *out = text;
        return S_OK;
    }
    default: break;
    }
    // All other ids, including angles that pass the beam-type test, are looked up among the
    // adjusters that Init adopted.
    return AdjusterSite::GetAdjuster(id, out);
}

} // namespace lxe
