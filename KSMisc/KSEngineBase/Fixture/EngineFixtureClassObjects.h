#pragma once

// The persist class objects of engine fixtures and their cells, through which
// a framework stream recreates them. The running editor makes no engine
// fixtures and does not register them.

#include "Base/ComBase.h"

namespace lxe {

// Registers both with the framework's object factory. The first registration
// of a class id wins: a later call gives E_FAIL and changes nothing.
HRESULT RegisterEngineFixtureClassObjects();

} // namespace lxe
