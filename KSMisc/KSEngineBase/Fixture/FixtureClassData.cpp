/*
 * Builds and resets the data half of a fixture class. Each constructor except the copy starts with
 * the "Un-named" name, or the given name and manufacturer, and then sets up the weight adjuster
 * and the ids of the angle adjusters. The copy takes every field but detaches the copied adjusters
 * from the source's site. Init returns a used object to its defaults.
 */
#include "KSEngineBase/Fixture/FixtureClassData.h"

#include "util/SIUnits.h"

namespace lxe {

namespace {

using namespace FixtureAdjusterId;

const char kDefaultName[] = "Un-named";
constexpr double kDefaultWeight = 1000;

} // namespace

FixtureClassData::FixtureClassData()
{
    mName.Set(CAF::String(kDefaultName), false);
    SetUpAdjusters();
}

FixtureClassData::FixtureClassData(sys::ClassId const& classId) : FixtureClassData()
{
    // The delegated default constructor has already named the class and set up the adjusters; only
    // the id differs.
    mClassId = classId;
}

FixtureClassData::FixtureClassData(sys::ClassId const& classId, std::vector<sys::ClassId> const& history,
                                   std::string const& userName, CAF::String const& name,
                                   CAF::String const& manufacturer, FixtureFlags const& flags,
                                   FixtureDefn const& defn)
    : mDefn(defn), mClassId(classId), mIdHistory(history), mUserName(userName), mFlags(flags)
{
    mName.Set(name, false);
    mManufacturer.Set(manufacturer, false);
    SetUpAdjusters();
}

FixtureClassData::FixtureClassData(FixtureClassData const& other)
    : mDefn(other.mDefn), mClassId(other.mClassId), mIdHistory(other.mIdHistory), mUserName(other.mUserName),
      mName(other.mName), mManufacturer(other.mManufacturer), mCategory(other.mCategory),
      mWeight(other.mWeight), mPower(other.mPower), mDrawing(other.mDrawing), mGelSize(other.mGelSize),
      mBeamType(other.mBeamType), mAngles{other.mAngles[0],
                                          other.mAngles[1],
                                          other.mAngles[2],
                                          other.mAngles[3],
                                          other.mAngles[4],
                                          other.mAngles[5]},
      mTiltPanAngles{other.mTiltPanAngles[0], other.mTiltPanAngles[1]}, mCompartments(other.mCompartments),
      mLightType(other.mLightType), mImage(other.mImage), mSymbol(other.mSymbol),
      mAddressType(other.mAddressType), mHomeTilt(other.mHomeTilt), mHomePan(other.mHomePan),
      mModificationVersion(other.mModificationVersion), mSwitch1(other.mSwitch1), mSwitch2(other.mSwitch2),
      mSwitch3(other.mSwitch3), mFlags(other.mFlags)
{
    // A copied adjuster still names the source's site, which may go first.
    for (Adjuster* adjuster : std::initializer_list<Adjuster*>{&mName, &mManufacturer, &mCategory, &mWeight})
        adjuster->SetSite(nullptr);
    // Angle adjusters are detached as well, so the copy's owner can adopt each one into its own
    // site.
    for (AngleAdjuster& angle : mAngles)
        angle.SetSite(nullptr);
    for (TiltPanAngleAdjuster& angle : mTiltPanAngles)
        angle.SetSite(nullptr);
}

FixtureClassData::~FixtureClassData() = default;

void FixtureClassData::Init()
{
    mModificationVersion = 0;
    mName.Set(CAF::String(kDefaultName), false);
    // Only version, name, beam type and light type are reset here; other fields such as power and
    // compartments keep their values.
    mBeamType = kBeamType1;
    mLightType = kLightTypeDefault;
    SetUpAdjusters();
}

void FixtureClassData::SetUpAdjusters()
{
    SetUpWeight();
    SetAngleIds();
}

// Weights show and parse with a prefix up to kilo: "1 Kg", "250 g".
void FixtureClassData::SetUpWeight()
{
    // The weight is kept in grams, so the default of 1000 shows as one kilo.
    mWeight.SetRange(100, 100000, 100);
    mWeight.mDefaultPrefix = 'K';
    mWeight.mUsePrefix = true;
    mWeight.SetPrefixRange('\0', 'K');
    mWeight.mUnits = CAF::String("g");
    mWeight.SetValue(kDefaultWeight, true);
}

void FixtureClassData::SetAngleIds()
{
    // Angle i gets id kAngle1 + i, for example the third angle gets kAngle1 + 2; GetAdjuster's
    // beam-type checks on kAngle2 and the others depend on these ids.
    for (int i = 0; i < kNumAngles; ++i)
        mAngles[i].Init(kAngle1 + i, EventIdOf(kAngle1 + i));
    for (int i = 0; i < kNumTiltPanAngles; ++i)
        mTiltPanAngles[i].Init(kTiltPanAngle1 + i, EventIdOf(kTiltPanAngle1 + i));
}

} // namespace lxe
