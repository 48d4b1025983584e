#pragma once

// A parse of outside text whose tree may take only so much memory for the
// text read so far, which says how it ended and where. Every parse, bounded
// or not, also ends when the read on its thread is stopped (sys::StopWhen).

#include "json++/jsonxx.h"

#include <cstddef>
#include <string_view>

namespace jsonxx {

struct ParseBounds {
    // The tree may take this many bytes per byte of text read, beyond a first
    // MiB; 0 leaves it unbounded. What it takes is reckoned per value.
    std::size_t treeBytesPerTextByte = 0;
};

struct ParseEnd {
    enum Kind {
        kParsed,
        kNotJson,
        // The text's values came more densely than the bound allows.
        kTooDense,
        kStopped,
    };
    Kind kind = kNotJson;
    // Where the reading ended, from the start of the text.
    std::size_t offset = 0;
};

// Parses the text as one object into object (its members replaced).
ParseEnd ParseBounded(std::string_view text, Object& object, ParseBounds const& bounds);

} // namespace jsonxx
