#pragma once

#include <cstdint>

// Attribute type ids the fixture tests build their attributes with.
constexpr std::uint32_t kIntensity = 1, kColorWheel = 2, kPan = 3, kTilt = 4, kGobo = 8, kCyan = 11,
                        kMagenta = 12, kYellow = 13, kRed = 14, kGreen = 15, kBlue = 16, kFx = 35,
                        kFx3 = 37, kStrobe = 41, kX = 56, kY = 57, kZ = 58, kSmoke = 60, kShutter = 64,
                        kWhite = 87, kUV = 106;
