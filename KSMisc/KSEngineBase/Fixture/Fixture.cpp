/*
 * Implements the engine fixture: building it from a class and mode, reading and writing its
 * versioned record, and its COM identity, reference count and cleanup. A fixture built from a
 * class makes one cell per cell of the mode. One read from a stream takes its cells from the
 * stream, points each back at itself and finds its class again through the class loader by the
 * stored GUID. A fixture whose class is a FixtureClass adds itself to that class's instance count.
 * It leaves the count once, in Cleanup or in the destructor, whichever comes first.
 */
#include "KSEngineBase/Fixture/Fixture.h"

#include "Base/Assert.h"
#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/Client/Errors/CAFX.h"
#include "CAF/Client/InterfaceEnum.h"
#include "CAF/Client/QueryAnswer.h"
#include "KSEngineBase/Fixture/FixtureCell.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSEngineBase/Fixture/FixtureClassLoader.h"
#include "KSEngineBase/Fixture/FixtureModeDefn.h"
#include "KSEngineBase/Fixture/RecordIO.h"

#include <algorithm>

namespace lxe {

namespace {

constexpr long kGeneralFileReadError = 0x8004820DL;

using CellEnum = ADICOM::InterfaceEnum<IEnumCells, IFixtureCell>;

} // namespace

Fixture::Fixture(FixtureClass* fixtureClass, unsigned int mode) : mClass(fixtureClass), mMode(mode)
{
    KS_ASSERT(fixtureClass != nullptr);
    KS_ASSERT(mode < fixtureClass->mDefn.GetModeCount());
    Init();
    SetDefaultUserType();
    mVersionNumber = fixtureClass->mModificationVersion;
    FixtureModeDefn const& modeDefn = *fixtureClass->mDefn.GetMode(mode);
    for (unsigned int i = 0; i < modeDefn.GetCellCount(); ++i)
        mCompartments.Add(new FixtureCell(fixtureClass, this, *modeDefn.GetCell(i), static_cast<int>(i)));
    mInstanceClass = fixtureClass;
    ++mInstanceClass->mInstanceCount;
}

Fixture::Fixture(CAFId, IBinInStream* stream)
{
    Init();
    // A throw here happens before the fixture is counted in any class, so nothing has to be
    // undone.
    if (FAILED(Read(stream)))
        throw CAF::XCAF(kGeneralFileReadError);
    // A record older than version 6, or one that stored 0, gets the mode's default user type.
    if (mUserType == 0)
        SetDefaultUserType();
    // Only a class of our own type is counted; any other IFixtureClass leaves the fixture
    // uncounted.
    mInstanceClass = dynamic_cast<FixtureClass*>(mClass.Get());
    if (mInstanceClass != nullptr)
        ++mInstanceClass->mInstanceCount;
}

Fixture::~Fixture()
{
    LeaveInstanceCount();
}

Fixture* Fixture::CreateFromStream(CAFId classId, IBinInStream* stream)
{
    try {
        // Every exception, not only the read error, becomes null.
        return new Fixture(classId, stream);
    } catch (...) {
        return nullptr;
    }
}

void Fixture::Init()
{
    CAFObjectDiags::Init();
    mUnit.Setup(1, 1000, 1, CAF::String());
    AddAdjuster(&mUnit);
    AddAdjuster(&mShowOnPlan);
}

void Fixture::LeaveInstanceCount()
{
    if (mInstanceClass != nullptr)
        --mInstanceClass->mInstanceCount;
    // Cleared so that the destructor after Cleanup does not count down a second time.
    mInstanceClass = nullptr;
}

// ---- IUnknown

HRESULT Fixture::QueryInterface(_GUID const& iid, void** out)
{
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IFixture))
        return CAF::HandOut(static_cast<IFixture*>(this), true, out);
    if (IsEqualGUID(iid, IID_IPersistObject))
        return CAF::HandOut(static_cast<IPersistObject*>(this), true, out);
    if (IsEqualGUID(iid, IID_IObjectLifeTime))
        return CAF::HandOut(static_cast<IObjectLifeTime*>(this), true, out);
    if (IsEqualGUID(iid, IID_IAdjusterSite))
        return CAF::HandOut(static_cast<IAdjusterSite*>(this), true, out);
    return CAF::HandOut(static_cast<IFixture*>(this), false, out);
}

ULONG Fixture::AddRef()
{
    return static_cast<ULONG>(++mRefCount);
}

ULONG Fixture::Release()
{
    // The count is kept in a local before deletion so that no member is read after delete.
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

// ---- IFixture

HRESULT Fixture::ChangeType(IFixtureClass* fixtureClass)
{
    mClass = fixtureClass;
    return S_OK;
}

HRESULT Fixture::GetPosition(IPosition** out)
{
    *out = mPosition;
    // The caller gets its own reference; a fixture without a position hands out null and still
    // succeeds.
    if (*out != nullptr)
        (*out)->AddRef();
    return S_OK;
}

HRESULT Fixture::SetPosition(IPosition* position)
{
    // The old position leaves the child sites before the pointer is replaced.
    if (mPosition.IsValid())
        RemoveChildSite(mPosition);
    mPosition = position;
    if (position != nullptr)
        AddChildSite(position);
    return S_OK;
}

HRESULT Fixture::EnumCells(IEnumCells** out)
{
    void* const* begin = mCompartments.Data();
    // The enumerator walks the cell array in place rather than a copy of it.
    return CellEnum::Create(begin, begin + mCompartments.Count(), out, static_cast<IFixture*>(this));
}

HRESULT Fixture::GetCell(long index, IFixtureCell** out)
{
    KS_ASSERT(index >= 0 && static_cast<unsigned long>(index) < mCompartments.Count());
    *out = mCompartments[static_cast<unsigned int>(index)];
    (*out)->AddRef();
    return S_OK;
}

HRESULT Fixture::SetStartDimmer(long dimmer)
{
    mStartDimmer = dimmer;
    return S_OK;
}

HRESULT Fixture::GetStartDimmer(long* dimmer) const
{
    *dimmer = static_cast<long>(mStartDimmer);
    return S_OK;
}

// For example unit 5 is stored as 6, -3 is raised to -1 and stored as 0, and 2000 is lowered to
// 1000 and stored as 1001.
void Fixture::SetUnit(long unit)
{
    // Limited first, so that no number overflows on its way to the adjuster.
    mUnit.Set(static_cast<int>(std::clamp(unit, -1L, 1000L) + 1), true);
}

long Fixture::GetUnit()
{
    // Undoes the +1 of SetUnit, so a stored 0 reads back as -1.
    return static_cast<long>(mUnit.Value()) - 1;
}

bool Fixture::ShowOnLXPlan()
{
    return mShowOnPlan.Value() != 0;
}

void Fixture::SetShowOnLXPlan(bool show)
{
    mShowOnPlan.Set(show ? 1 : 0, false);
}

void Fixture::SetDefaultUserType()
{
    // A class that is not a FixtureClass gives user type 1; otherwise the mode's default is used.
    mUserType = 1;
    if (auto* fixtureClass = dynamic_cast<FixtureClass*>(mClass.Get())) {
        KS_ASSERT(mMode < fixtureClass->mDefn.GetModeCount());
        mUserType = fixtureClass->mDefn.GetMode(mMode)->getDefaultType();
    }
}

bool Fixture::ModeInRange(unsigned int mode) const
{
    auto const* fixtureClass = dynamic_cast<FixtureClass const*>(mClass.Get());
    // A class that is not ours cannot be checked, so any mode is accepted with it.
    return fixtureClass == nullptr || mode < fixtureClass->mDefn.GetModeCount();
}

// ---- IPersistObject

HRESULT Fixture::Write(IBinOutStream* stream) const
{
    CAF::OutStream out(stream);
    // Read expects the fields in this order: version, cells, an empty shared object, position,
    // unit plus 1, class GUID, show flag, mode, start dimmer, version number, user type and
    // control group.
    record::WriteU32(out, kRecordVersion);
    const HRESULT cells = out.WriteSharedObjects(mCompartments);
    if (FAILED(cells))
        return cells;
    // Fills the shared-object slot that Read reads and drops.
    out->WriteSharedObject(nullptr);
    out->WriteSharedObject(COMQPtr<IPersistObject>(mPosition));
    record::WriteU32(out, static_cast<std::uint32_t>(mUnit.Value()));
    _GUID const* classId = nullptr;
    if (mClass.IsValid())
        mClass->GetLightClassId(&classId);
    const _GUID none = {};
    // A fixture without a class, or a class that gives no id, writes zeroed bytes, so the record
    // keeps the same length.
    out->WriteBytes(classId != nullptr ? classId : &none, sizeof(_GUID));
    record::WriteFlag(out, mShowOnPlan.Value() != 0);
    record::WriteU32(out, mMode);
    record::WriteU32(out, static_cast<std::uint32_t>(mStartDimmer));
    record::WriteU32(out, mVersionNumber);
    record::WriteU32(out, mUserType);
    record::WriteU32(out, mControlGroup);
    return out->StreamState();
}

HRESULT Fixture::Read(IBinInStream* stream)
{
    CAF::InStream in(stream);
    // Any version is read.
    const std::uint32_t version = record::ReadU32(in);
    // A record without cells is refused.
    if (!in.ReadSharedObjects(mCompartments) || mCompartments.Count() == 0)
        return E_FAIL;
    for (IFixtureCell* cell : mCompartments) {
        auto* ours = dynamic_cast<FixtureCell*>(cell);
        if (ours == nullptr)
            return E_FAIL;
        // Every cell must be a FixtureCell; each one is pointed back at this fixture.
        ours->SetFixture(this);
    }
    COMPtr<IUnknown> dropped;
    // Reads and drops the slot that Write fills with null.
    in->ReadSharedObject(dropped.Receive());
    COMPtr<IPosition> position;
    in->ReadSharedObjectAndQuery(IID_IPosition, position.ReceiveVoid());
    SetPosition(position);
    mUnit.Set(static_cast<int>(record::ReadU32(in)), true);
    _GUID classId = {};
    record::ReadBytes(in, &classId, sizeof classId);
    COMPtr<IFixtureClass> found = FixtureClassLoader::GetClass(classId);
    // A GUID the loader does not know fails the read, after the cells and position have already
    // been set.
    if (!found.IsValid())
        return E_FAIL;
    mClass = found;
    // Fields that an older version lacks keep their defaults: the show flag from its adjuster,
    // mode 0, start dimmer 0, version number 0, user type 0 and control group 0.
    if (version >= 2)
        mShowOnPlan.Set(record::ReadFlag(in) ? 1 : 0, true);
    if (version >= 3)
        mMode = record::ReadU32(in) & 0xFFFFu;
    // Written from a signed number: read back with its sign.
    if (version >= 4)
        mStartDimmer = static_cast<std::int32_t>(record::ReadU32(in));
    mVersionNumber = version >= 5 ? record::ReadU32(in) : 0;
    if (version >= 6)
        mUserType = static_cast<UserType>(record::ReadU32(in));
    // The stream's failure is checked once, after every field, so a short record is caught here
    // whatever its version.
    if (version >= 7)
        mControlGroup = record::ReadU32(in) & 0xFFFFu;
    // A mode the class does not have would be used by the default user type.
    if (record::Failed(in) || !ModeInRange(mMode))
        return E_FAIL;
    return S_OK;
}

HRESULT Fixture::GetObjId(unsigned int* classId) const
{
    *classId = TypeId::GetId();
    return S_OK;
}

// ---- IObjectLifeTime

HRESULT Fixture::Cleanup()
{
    mCompartments.DetachRange(0, mCompartments.Count(), true);
    mDrawingItem.Release();
    // Done before mClass is released, because mInstanceClass points at the class that this
    // reference keeps alive.
    LeaveInstanceCount();
    mClass.Release();
    SetPosition(nullptr);
    return S_OK;
}

} // namespace lxe
