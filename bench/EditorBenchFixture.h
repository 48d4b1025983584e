#pragma once

// The editor benchmarks' fixture: modes of 32 cells x 16 attributes, every
// attribute on its own channel, 512 per mode, so the check passes and its
// overlap test runs over every mode.

#include "source/FixtureEditorDataStructures.h"

#include <cstdint>
#include <memory>

namespace ks::bench {

inline constexpr int kEditorCells = 32;
inline constexpr int kEditorAttributes = 16;

inline std::unique_ptr<Fe::Fixture> LargeEditorFixture(int modes)
{
    auto fixture = std::make_unique<Fe::Fixture>("bench@example.com");
    fixture->mName = CAF::String("Bench");
    fixture->mManufacturer = CAF::String("Acme");
    for (int m = 0; m < modes; ++m) {
        auto* mode = new Fe::Mode(CAF::String("Mode"));
        for (int c = 0; c < kEditorCells; ++c) {
            auto* cell = new Fe::Cell(CAF::String("Cell"), 0);
            for (int a = 0; a < kEditorAttributes; ++a) {
                // Attribute 5 and up: no wheel types among them.
                Fe::Attribute attribute(std::uint32_t(256 + a));
                attribute.mCoarse = c * kEditorAttributes + a;
                cell->mAttributes.push_back(attribute);
            }
            mode->AddCell(cell);
        }
        fixture->mModes.Add(mode);
    }
    return fixture;
}

} // namespace ks::bench
