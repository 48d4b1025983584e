#pragma once

// The enumerator a container hands out: it runs over the items as they were
// when it was made, holding a reference to each, so later edits of the
// container, or its release, leave it valid.

#include "CAF/Client/Index/CAFArray.h"

namespace CAFCore {

class Index;

class ContainerEnum {
public:
    // A new enumerator with one reference.
    static HRESULT Create(Index const& index, IEnumUnknown** out);
};

} // namespace CAFCore
