#pragma once

// Containers (class 0x8000001D): persistable master indexes of framework
// objects. So far only their class object exists; it is registered at start.

#include "CAF/Client/IObjectFactory.h"

namespace CAFCore {

// A new container class object with reference count 0.
IPersistClassObject* CreateContainerClass();

} // namespace CAFCore
