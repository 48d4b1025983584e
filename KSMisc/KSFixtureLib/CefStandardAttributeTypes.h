#pragma once

// The attribute types the CEF converter hands out, in order: per command class
// for the channels of that class, per wheel type for wheel channels, and the
// user types for whatever is left. Built before main and never changed.

#include "KSFixtureLib/CefCommandClass.h"
#include "KSFixtureLib/CefFixtureWheel.h"

#include "KSEngineBase/Client/AttributeType.h"

#include <array>
#include <vector>

namespace lxe {

using AttributeTypeList = std::vector<AttributeType>;

class StandardAttributeTypes {
public:
    StandardAttributeTypes();
    AttributeTypeList const& GetAttrTypes(ChannelCommandClass commandClass) const;

private:
    std::array<AttributeTypeList, kNumberOfCommandClasses> mTypes;
};

class StandardWheelAttributeTypes {
public:
    StandardWheelAttributeTypes();
    AttributeTypeList const& GetAttrTypes(WheelType wheelType) const;

private:
    std::array<AttributeTypeList, kNumberOfWheelTypes> mTypes;
};

extern StandardAttributeTypes const gStandardAttrTypes;
extern StandardWheelAttributeTypes const gStandardWheelAttrTypes;
// Attribute 1 to Attribute 29; Attribute 30 is kept back.
AttributeTypeList const& UserAttributeTypes();

} // namespace lxe
