#pragma once

// lxe::Fixture: the engine instance of one mode of one fixture class, as a
// lighting plan would hold each patched fixture. It owns one engine cell per
// cell of its mode and carries a unit number, a show-on-plan flag, a start
// dimmer, a user type, a control group and a position. It counts itself in
// its class's instance count. Made by the class's CreateFixture or read from a
// stream (which finds the class again through the class loader). Used by one
// thread.

#include "Adjusters/AdjusterSite.h"
#include "Adjusters/IntAdjuster.h"
#include "CAF/CAFCore/Stream/IPersistObject.h"
#include "CAF/Client/CAFObjectDiags.h"
#include "CAF/Client/CafIds.h"
#include "KSEngineBase/Fixture/IFixture.h"
#include "KSEngineBase/Fixture/IFixtureCell.h"
#include "KSEngineBase/Fixture/IFixtureClass.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

#include <cstdint>

namespace lxe {

class FixtureClass;

namespace FixtureInstanceAdjusterId {
constexpr std::uint32_t kUnit = 0x80118003u;
constexpr std::uint32_t kShowOnPlan = 0x80118043u;
} // namespace FixtureInstanceAdjusterId

class Fixture : public IFixture,
                public IPersistObject,
                public IObjectLifeTime,
                public AdjusterSite,
                public CAFObjectDiags {
public:
    using TypeId = TypeIdClass<&GUID_DocumentObjects, 1u>;

    static constexpr std::uint32_t kRecordVersion = 7;

    // The mode must lie below the class's mode count.
    Fixture(FixtureClass* fixtureClass, unsigned int mode);
    // Reads the record; an unreadable one throws CAF::XCAF 0x8004820D.
    Fixture(CAFId classId, IBinInStream* stream);
    Fixture(Fixture const&) = delete;
    Fixture& operator=(Fixture const&) = delete;
    ~Fixture() override;

    // A new fixture (count 0) from the stream, or null when it cannot be read.
    static Fixture* CreateFromStream(CAFId classId, IBinInStream* stream);

    // ---- IUnknown, for every face
    HRESULT QueryInterface(_GUID const& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // ---- IFixture
    IFixtureClass* GetFixtureClass() override { return mClass; }
    HRESULT ChangeType(IFixtureClass* fixtureClass) override;
    HRESULT GetPosition(IPosition** out) override;
    HRESULT SetPosition(IPosition* position) override;
    // The enumerator holds a reference on the fixture, whose cells it walks.
    HRESULT EnumCells(IEnumCells** out) override;
    HRESULT GetCell(long index, IFixtureCell** out) override;
    HRESULT SetStartDimmer(long dimmer) override;
    HRESULT GetStartDimmer(long* dimmer) const override;
    void SetUnit(long unit) override;
    long GetUnit() override;
    unsigned int GetCellCount() override { return mCompartments.Count(); }
    IDrawingItem* GetDrawingItem() override { return mDrawingItem; }
    bool ShowOnLXPlan() override;
    void SetShowOnLXPlan(bool show) override;
    unsigned int GetMode() const override { return mMode; }
    unsigned int GetVersionNumber() const override { return mVersionNumber; }
    UserType GetUserType() const override { return mUserType; }
    void SetUserType(UserType type) override { mUserType = type; }
    void SetDefaultUserType() override;
    unsigned int GetControlGroup() const override { return mControlGroup; }
    void SetControlGroup(unsigned int group) override { mControlGroup = group; }

    // ---- IPersistObject
    HRESULT Read(IBinInStream* stream) override;
    HRESULT Write(IBinOutStream* stream) const override;
    HRESULT GetObjId(unsigned int* classId) const override;

    // ---- IObjectLifeTime: releases the cells, the drawing item, the class
    // and the position, breaking the cells' way back. The fixture also leaves
    // its class's instance count then, as it no longer keeps the class alive.
    HRESULT Cleanup() override;

private:
    void Init();
    // Against the class's mode count when the class is one of ours.
    bool ModeInRange(unsigned int mode) const;
    void LeaveInstanceCount();

    std::int32_t mRefCount = 0;
    COMPtr<IDrawingItem> mDrawingItem;
    COMPtr<IFixtureClass> mClass;
    COMPtr<IPosition> mPosition;
    // The unit number plus 1.
    ADJ::Int mUnit{Adjuster::kLifeTimeNone, FixtureInstanceAdjusterId::kUnit, 0x82000003u};
    ADJ::Bool mShowOnPlan{Adjuster::kLifeTimeNone, FixtureInstanceAdjusterId::kShowOnPlan, 0x82000043u, true};
    utl::InterfaceArray<IFixtureCell> mCompartments{32};
    // The class this fixture is counted in; none after a failed read.
    FixtureClass* mInstanceClass = nullptr;
    std::uint32_t mMode = 0;
    std::uint32_t mVersionNumber = 0;
    std::int64_t mStartDimmer = 0;
    UserType mUserType = 0;
    std::uint32_t mControlGroup = 0;
};

} // namespace lxe
