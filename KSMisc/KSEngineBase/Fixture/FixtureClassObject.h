#pragma once

// The persist class object of fixture classes, through which a framework
// stream recreates the fixture classes it holds as objects. The workspace tree
// registers it while it is built; until then such a stream does not read back.

#include "Base/ComBase.h"

namespace lxe {

// Registers the class object with the framework's object factory. The first
// registration wins: a later call gives E_FAIL and changes nothing.
HRESULT RegisterFixtureClassObject();

} // namespace lxe
