#pragma once

// lxe::AuxColour: one auxiliary colour of a CEF aperture (AuxColor1 to
// AuxColor5 with their names); channels of that colour named "Amber" or "UV"
// become those attributes.

#include <QString>

#include <cstdint>

namespace lxe {

struct AuxColour {
    std::int32_t mIndex = 0; // 0 for AuxColor1
    QString mName;
    QString mValue;
};

} // namespace lxe
