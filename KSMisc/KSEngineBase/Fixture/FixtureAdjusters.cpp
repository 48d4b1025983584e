/*
 * Sets up the two angle adjusters: each constructor fixes the range and step first, then the
 * starting value inside that range.
 */
#include "KSEngineBase/Fixture/FixtureAdjusters.h"

namespace lxe {

AngleAdjuster::AngleAdjuster() : ADJ::Double(kLifeTimeNone, 0, 0)
{
    SetRange(0, 90, 0.1);
    SetValue(10, true);
}

AngleAdjuster::~AngleAdjuster() = default;

TiltPanAngleAdjuster::TiltPanAngleAdjuster() : ADJ::Double(kLifeTimeNone, 0, 0)
{
    SetRange(0, 1000, 0.1);
    SetValue(360, true);
}

TiltPanAngleAdjuster::~TiltPanAngleAdjuster() = default;

} // namespace lxe
