#pragma once

// The UTF-8 text of a framework string for JSON and reports. Names read from
// files may hold unpaired surrogates; they become U+FFFD, so every fixture can
// still be written.

#include "CAF/String/CAFString.h"
#include "CAF/String/StringText.h"

#include <string>

namespace lxe {

inline std::string ToUtf8(CAF::String const& text)
{
    return CAF::text::EncodeUtf8Replacing(text.A);
}

} // namespace lxe
