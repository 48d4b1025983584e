#pragma once

// Framework strings and Qt strings share UTF-16 code units; these hand them
// over unchanged in both directions. A framework string ends at its first NUL,
// so text from a file or a server that holds one is cut there, as the
// string's UTF-8 form cuts it.

#include "CAF/String/CAFString.h"

#include <QString>

#include <string>

namespace lxe {

inline QString ToQString(CAF::String const& text)
{
    return QString::fromUtf16(text.A, static_cast<int>(text.Len()));
}

inline CAF::String FromUtf16(char16_t const* units, int count)
{
    if (units == nullptr || count <= 0)
        return CAF::String();
    char16_t const* nul = std::char_traits<char16_t>::find(units, static_cast<std::size_t>(count), u'\0');
    return CAF::String(units, nul != nullptr ? static_cast<int>(nul - units) : count);
}

inline CAF::String FromQString(QString const& text)
{
    return FromUtf16(reinterpret_cast<char16_t const*>(text.utf16()), text.size());
}

} // namespace lxe
