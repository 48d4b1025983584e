#pragma once

#include "CAF/String/CAFString.h"

#include <vector>

namespace utl {
namespace Parse {

// Appends the pieces between commas, untrimmed; empty pieces are kept, so ""
// gives one empty piece and "a," gives "a" and "".
void SplitCommaSepString(CAF::String const& text, std::vector<CAF::String>& out);

} // namespace Parse
} // namespace utl
