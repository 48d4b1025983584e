#pragma once

// lxe::FixtureClassData: what a fixture class is made of: its definition tree,
// its identity (class GUID and the GUIDs it had before), owner, names, flags
// and physical data. The texts and numbers that users adjust live in
// adjusters; the fixture class adopts them into its site. Other subsystems
// read and write the fields directly.

#include "Adjusters/DoubleAdjuster.h"
#include "Adjusters/StringAdjuster.h"
#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/FixtureAdjusters.h"
#include "KSEngineBase/Fixture/FixtureDefn.h"
#include "KSEngineBase/Fixture/IFixtureClass.h"
#include "sys/ClassId.h"
#include "util/COMPtr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lxe {

class FixtureClassData {
public:
    using LightType = lxe::LightType;
    using FixtureBeamType = lxe::FixtureBeamType;
    using AddressType = lxe::AddressType;

    FixtureClassData();
    explicit FixtureClassData(sys::ClassId const& classId);
    // Name and manufacturer are set without notification.
    FixtureClassData(sys::ClassId const& classId, std::vector<sys::ClassId> const& history,
                     std::string const& userName, CAF::String const& name, CAF::String const& manufacturer,
                     FixtureFlags const& flags, FixtureDefn const& defn);
    // Every field; the definition's value lists are shared until changed. The
    // copied adjusters belong to no site.
    FixtureClassData(FixtureClassData const& other);
    FixtureClassData& operator=(FixtureClassData const&) = delete;
    ~FixtureClassData();

    // Back to the defaults of modification version, name, beam type, light
    // type and weight, and to the angles' ids.
    void Init();

    FixtureDefn mDefn;
    sys::ClassId mClassId;
    // Earlier GUIDs of the same fixture, oldest first.
    std::vector<sys::ClassId> mIdHistory;
    // UTF-8: an e-mail address (editor) or the outside library's name (import).
    std::string mUserName;
    ADJ::StringAdjuster mName{Adjuster::kLifeTimeNone,
                              FixtureAdjusterId::kName,
                              FixtureAdjusterId::EventIdOf(FixtureAdjusterId::kName)};
    ADJ::StringAdjuster mManufacturer{Adjuster::kLifeTimeNone,
                                      FixtureAdjusterId::kManufacturer,
                                      FixtureAdjusterId::EventIdOf(FixtureAdjusterId::kManufacturer)};
    ADJ::StringAdjuster mCategory{Adjuster::kLifeTimeNone,
                                  FixtureAdjusterId::kCategory,
                                  FixtureAdjusterId::EventIdOf(FixtureAdjusterId::kCategory)};
    // Grams, shown with an SI prefix.
    ADJ::Double mWeight{Adjuster::kLifeTimeNone,
                        FixtureAdjusterId::kWeight,
                        FixtureAdjusterId::EventIdOf(FixtureAdjusterId::kWeight)};
    std::uint32_t mPower = 0;
    COMPtr<IDrawing> mDrawing;
    std::uint32_t mGelSize = 0;
    FixtureBeamType mBeamType = kBeamType1;
    AngleAdjuster mAngles[kNumAngles];
    TiltPanAngleAdjuster mTiltPanAngles[kNumTiltPanAngles];
    // No constructor of the data sets it: classes built from full data keep 1.
    std::uint32_t mCompartments = 1;
    LightType mLightType = kLightTypeDefault;
    CAF::String mImage;
    CAF::String mSymbol;
    AddressType mAddressType = kAddressPerFixture;
    std::uint32_t mHomeTilt = 50;
    std::uint32_t mHomePan = 50;
    // The version the fixture library gives the class; 0 when none.
    std::uint32_t mModificationVersion = 0;
    bool mSwitch1 = true;
    bool mSwitch2 = true;
    bool mSwitch3 = true;
    FixtureFlags mFlags = 0;

private:
    void SetUpAdjusters();
    void SetUpWeight();
    void SetAngleIds();
};

} // namespace lxe
