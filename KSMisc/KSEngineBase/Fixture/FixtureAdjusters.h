#pragma once

// The adjustable properties of a fixture class: their ids (event id = the id
// moved from 0x80118000 to 0x82000000) and the two angle adjusters.

#include "Adjusters/DoubleAdjuster.h"

#include <cstdint>

namespace lxe {

namespace FixtureAdjusterId {
constexpr std::uint32_t kWeight = 0x80118000u;
constexpr std::uint32_t kCategory = 0x80118001u;
// Beam angles 1 to 6 are kAngle1 + 0 .. kAngle1 + 5.
constexpr std::uint32_t kAngle1 = 0x80118037u;
constexpr std::uint32_t kAngle2 = 0x80118038u;
constexpr std::uint32_t kAngle4 = 0x8011803Au;
constexpr std::uint32_t kAngle5 = 0x8011803Bu;
constexpr std::uint32_t kAngle6 = 0x8011803Cu;
constexpr std::uint32_t kName = 0x8011803Du;
constexpr std::uint32_t kManufacturer = 0x8011803Eu;
// Made on request, as snapshots of the texts.
constexpr std::uint32_t kImage = 0x8011803Fu;
constexpr std::uint32_t kSymbol = 0x80118040u;
// Tilt/pan angles 1 and 2; they travel in the record but no site holds them.
constexpr std::uint32_t kTiltPanAngle1 = 0x80118041u;

constexpr std::uint32_t EventIdOf(std::uint32_t id)
{
    return id - kWeight + 0x82000000u;
}
} // namespace FixtureAdjusterId

constexpr int kNumAngles = 6;
constexpr int kNumTiltPanAngles = 2;

// A beam angle: 0 to 90 degrees in steps of 0.1, 10 at first.
class AngleAdjuster : public ADJ::Double {
public:
    AngleAdjuster();
    AngleAdjuster(AngleAdjuster const& other) = default;
    ~AngleAdjuster() override;
};

// A tilt or pan range: 0 to 1000 degrees in steps of 0.1, 360 at first.
class TiltPanAngleAdjuster : public ADJ::Double {
public:
    TiltPanAngleAdjuster();
    TiltPanAngleAdjuster(TiltPanAngleAdjuster const& other) = default;
    ~TiltPanAngleAdjuster() override;
};

} // namespace lxe
