#pragma once

// Text between the document's CAF::String and Qt: the UTF-16 units are handed
// over unchanged, so nothing is lost or refused on the way.

#include "CAF/String/CAFString.h"

#include <QString>

namespace Fe {

inline QString ToQString(CAF::String const& text)
{
    return QString::fromUtf16(text.A, int(text.Len()));
}

inline CAF::String ToCafString(QString const& text)
{
    return CAF::String(reinterpret_cast<char16_t const*>(text.utf16()), text.size());
}

} // namespace Fe
