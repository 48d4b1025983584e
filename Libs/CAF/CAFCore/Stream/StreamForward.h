#pragma once

// Types the stream interfaces pass by pointer only: the string is defined in
// the layer above the stream, the persistence interfaces beside it.

namespace CAF {
struct IADIString;
}
using ICAFString = CAF::IADIString;

struct IPersistObject;
struct IObjectMap;
