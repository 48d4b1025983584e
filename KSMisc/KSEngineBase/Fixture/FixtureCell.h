#pragma once

// lxe::FixtureCell: the engine instance of one cell of a fixture mode, made by
// its engine fixture (which holds the one reference) or read from a stream. It
// keeps what a plan gives a cell: its instance name, texts, channel number,
// scale, own start dimmer, calibration and flags, the texts and numbers as
// adjusters of its own site. It points back at its fixture without a
// reference. Used by one thread.

#include "Adjusters/AdjusterSite.h"
#include "Adjusters/IntAdjuster.h"
#include "Adjusters/StringAdjuster.h"
#include "CAF/CAFCore/Stream/IPersistObject.h"
#include "CAF/Client/CAFObjectDiags.h"
#include "CAF/Client/CAFSubject.h"
#include "CAF/Client/CafIds.h"
#include "KSEngineBase/Fixture/IFixture.h"
#include "KSEngineBase/Fixture/IFixtureCell.h"
#include "KSEngineBase/Fixture/IFixtureClass.h"
#include "KSEngineBase/Fixture/IProperties.h"

#include <cstdint>

namespace lxe {

class FixtureCellDefn;

// "Fixture " and the next number of a process-wide count from 1.
CAF::String gGetInstanceName();

namespace FixtureCellAdjusterId {
constexpr std::uint32_t kChannelName = 0x80118004u;
constexpr std::uint32_t kGel = 0x80118005u;
constexpr std::uint32_t kGroup = 0x80118006u;
// Waylines 1 to 4 are kWayline1 + 0 .. kWayline1 + 3.
constexpr std::uint32_t kWayline1 = 0x80118007u;
constexpr std::uint32_t kGobo = 0x8011800Bu;
constexpr std::uint32_t kPurpose = 0x8011800Cu;
constexpr std::uint32_t kNotes = 0x8011800Du;
constexpr std::uint32_t kChannelNumber = 0x8011800Eu;
constexpr std::uint32_t kScale = 0x8011800Fu;
// The fixture's position, as an interface variant.
constexpr std::uint32_t kPosition = 0x8011802Au;
} // namespace FixtureCellAdjusterId

class FixtureCell : public IFixtureCell,
                    public IProperties,
                    public IPersistObject,
                    public AdjusterSite,
                    public CAF::Subject,
                    public CAFObjectDiags {
public:
    using TypeId = TypeIdClass<&GUID_DocumentObjects, 2u>;
    using StartDimmerEvent = EventIdClass<&GUID_Light, 0u>;

    static constexpr std::uint32_t kRecordVersion = 5;
    static constexpr int kNumWaylines = 4;
    static constexpr long kMaxStartDimmer = 10239;

    // The class is reached through the fixture and not kept.
    FixtureCell(IFixtureClass* fixtureClass, IFixture* fixture, FixtureCellDefn const& defn, int index);
    // Reads the record; a newer record throws NeedAppUpdate.
    FixtureCell(CAFId classId, IBinInStream* stream);
    FixtureCell(FixtureCell const&) = delete;
    FixtureCell& operator=(FixtureCell const&) = delete;
    ~FixtureCell() override;

    // ---- IUnknown, for every face
    HRESULT QueryInterface(_GUID const& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // ---- IFixtureCell
    HRESULT GetCompartmentIndex(unsigned int* index) override;
    HRESULT GetFixture(IFixture** out) override;
    HRESULT GetInstanceName(ICAFString** out) override;
    HRESULT GetLightClass(IFixtureClass** out) override;
    HRESULT GetStartDimmer(long* dimmer) const override;
    HRESULT GetNumberOfChannels(unsigned int* count) override;
    HRESULT SetInstanceName(ICAFString* name) override;
    HRESULT SetStartDimmer(long dimmer) override;
    HRESULT GetWayline(unsigned int index, ICAFString** out) override;
    HRESULT SetWayline(unsigned int index, ICAFString* text) override;
    HRESULT GetGroup(ICAFString** out) override;
    HRESULT SetGroup(ICAFString* text) override;
    HRESULT GetGel(ICAFString** out) override;
    HRESULT SetGel(ICAFString* text) override;
    HRESULT GetTypeName(ICAFString** out) override;
    HRESULT InvokePropertiesDialog(void* parent) override;
    HRESULT CreateSceneInstance(IScene* scene, unsigned int id, ISceneFixture** out) override;
    HRESULT GetChannelNumber(long* number) const override;
    HRESULT GetHidden(bool* hidden) const override;
    IChannel* GetChannel() const override { return mChannel; }
    HRESULT GetCalibrationData(CalibrationData const** out) const override;
    HRESULT SetCalibrationData(CalibrationData const* data) override;
    HRESULT GetCalcPosition(POINT3* out) override;
    std::uint8_t GetFixtureScale() const override;
    HRESULT GetFixtureSettings(FixtureSettings* out) override;
    HRESULT SetChannelNumber(long number, IChannel* channel) override;

    void SetInstanceName(CAF::String const& name) { mChannelName.Set(name, false); }
    std::uint32_t GetTypeId() const { return TypeId::GetId(); }
    // The fixture that owns the cell sets itself after reading its cells.
    void SetFixture(IFixture* fixture) { mFixture = fixture; }

    // ---- IProperties
    HRESULT SetProperty(unsigned int id, CAFVariantRep const* value) override;
    HRESULT GetProperty(unsigned int id, CAFVariantRep* out) const override;
    HRESULT GetProperties(IPropertiesDescription** out) const override;

    // ---- IPersistObject
    HRESULT Read(IBinInStream* stream) override;
    HRESULT Write(IBinOutStream* stream) const override;
    HRESULT GetObjId(unsigned int* classId) const override;

    // ---- the site: the cell's adjusters, then the fixture's
    HRESULT GetAdjuster(unsigned int id, IAdjuster** out) override;
    CAF::String GetModifyDescription(Adjuster* adj) override;

private:
    void Init();
    // The fixture's site; the cell must belong to a fixture.
    COMPtr<IAdjusterSite> FixtureSite() const;
    AddressType FixtureAddressType() const;

    std::int32_t mRefCount = 0;
    ADJ::StringAdjuster mChannelName{
        Adjuster::kLifeTimeNone, FixtureCellAdjusterId::kChannelName, 0x82000004u};
    ADJ::StringAdjuster mGroup{Adjuster::kLifeTimeNone, FixtureCellAdjusterId::kGroup, 0x82000006u};
    ADJ::StringAdjuster mGel{Adjuster::kLifeTimeNone, FixtureCellAdjusterId::kGel, 0x82000005u};
    ADJ::StringAdjuster mGobo{Adjuster::kLifeTimeNone, FixtureCellAdjusterId::kGobo, 0x8200000Bu};
    ADJ::StringAdjuster mPurpose{Adjuster::kLifeTimeNone, FixtureCellAdjusterId::kPurpose, 0x8200000Cu};
    ADJ::StringAdjuster mNotes{Adjuster::kLifeTimeNone, FixtureCellAdjusterId::kNotes, 0x8200000Du};
    // The channel number plus 1.
    ADJ::Int mChannelNumber{Adjuster::kLifeTimeNone, FixtureCellAdjusterId::kChannelNumber, 0x8200000Eu};
    ADJ::Int mScale{Adjuster::kLifeTimeNone, FixtureCellAdjusterId::kScale, 0x8200000Fu};
    ADJ::StringAdjuster mWaylines[kNumWaylines] = {
        {Adjuster::kLifeTimeNone, FixtureCellAdjusterId::kWayline1, 0x82000007u},
        {Adjuster::kLifeTimeNone, FixtureCellAdjusterId::kWayline1 + 1, 0x82000008u},
        {Adjuster::kLifeTimeNone, FixtureCellAdjusterId::kWayline1 + 2, 0x82000009u},
        {Adjuster::kLifeTimeNone, FixtureCellAdjusterId::kWayline1 + 3, 0x8200000Au}};
    std::int64_t mOwnStartDimmer = -1;
    std::uint32_t mCompartmentIndex = 0;
    IFixture* mFixture = nullptr;
    IChannel* mChannel = nullptr;
    CalibrationData mCalibrationData;
    POINT3 mCalcPosition;
    bool mSettings1 = false;
    bool mSettings2 = false;
    bool mSettings3 = false;
    bool mHidden = false;
};

} // namespace lxe
