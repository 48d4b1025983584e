#pragma once

#include "CAF/String/CAFString.h"

#include <cstring>

namespace CAFCore {

// A string for an ICAFString* that an interface operation handed out with one
// reference (or null), taking over that reference.
inline CAF::String TakeString(ICAFString* text)
{
    CAF::String taken;
    taken.DoRelease();
    std::memcpy(&taken.A, &text, sizeof text);
    taken.PostSetFixup();
    return taken;
}

} // namespace CAFCore
