#pragma once

// SimpleAdjusterSite: a stand-alone adjuster site with its own reference count,
// deleted when the count drops to 0.

#include "Adjusters/AdjusterSite.h"
#include "CAF/Client/Actions/CountedObject.h"

class SimpleAdjusterSite : public CAF::CountedObject<AdjusterSite> {};
