/*
 * Splits a string at each comma in one scan to the terminator, adding a counted copy of each piece
 * as it ends.
 */
#include "CAF/String/CAFStringParse.h"

namespace utl {
namespace Parse {

void SplitCommaSepString(CAF::String const& text, std::vector<CAF::String>& out)
{
    char16_t const* piece = text.A;
    for (char16_t const* u = text.A;; ++u) {
        if (*u != u',' && *u != 0)
            continue;
        out.emplace_back(piece, static_cast<int>(u - piece));
        if (*u == 0)
            return;
        piece = u + 1;
    }
}

} // namespace Parse
} // namespace utl
