#pragma once

// Types the stream interfaces pass by pointer only; they are defined in the
// layers above the stream (the string, the persistence classes).

namespace CAF {
struct IADIString;
}
using ICAFString = CAF::IADIString;

struct IPersistObject;
struct IObjectMap;
