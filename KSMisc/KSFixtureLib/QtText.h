#pragma once

// Framework strings and Qt strings share UTF-16 code units; these hand them
// over unchanged in both directions.

#include "CAF/String/CAFString.h"

#include <QString>

namespace lxe {

inline QString ToQString(CAF::String const& text)
{
    return QString::fromUtf16(text.A, static_cast<int>(text.Len()));
}

inline CAF::String FromQString(QString const& text)
{
    return CAF::String(reinterpret_cast<char16_t const*>(text.utf16()), text.size());
}

} // namespace lxe
