#pragma once

// A framework string as a Qt string: the UTF-16 units are handed over unchanged.

#include "CAF/String/CAFString.h"

#include <QString>

namespace lxe {

inline QString ToQString(CAF::String const& text)
{
    return QString::fromUtf16(text.A, static_cast<int>(text.Len()));
}

} // namespace lxe
