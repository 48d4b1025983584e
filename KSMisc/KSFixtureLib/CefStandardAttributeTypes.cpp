/*
 * Fills two constant tables of attribute type numbers, one keyed by command class and one by wheel
 * type, plus a lazily built user list. Each list is in the order the converter hands its entries
 * out. GetAttrTypes asserts its key is in range and returns the stored list.
 */
#include "KSFixtureLib/CefStandardAttributeTypes.h"

#include "Base/Assert.h"

namespace lxe {

// These are namespace-scope constants, so their constructors run during static initialisation.
StandardAttributeTypes const gStandardAttrTypes;
StandardWheelAttributeTypes const gStandardWheelAttrTypes;

StandardAttributeTypes::StandardAttributeTypes()
{
    mTypes[kFocusCommandClass] = {6, 50, 51, 52};
    mTypes[kIrisCommandClass] = {5, 47, 48, 49};
    mTypes[kZoomCommandClass] = {53, 54, 55};
    mTypes[kLampCommandClass] = {20, 21, 22};
    mTypes[kShutterCommandClass] = {64, 65, 66};
    mTypes[kMacroCommandClass] = {88, 90, 91, 92, 93, 94, 95, 96, 97, 98};
    mTypes[kMotionSpeedCommandClass] = {17, 18, 19};
}

AttributeTypeList const& StandardAttributeTypes::GetAttrTypes(ChannelCommandClass commandClass) const
{
    KS_ASSERT(commandClass >= 0 && commandClass < kNumberOfCommandClasses);
    return mTypes[commandClass];
}

StandardWheelAttributeTypes::StandardWheelAttributeTypes()
{
    mTypes[kColourWheel] = {2, 44, 45, 46};
    mTypes[kGoboWheel] = {8, 26, 27, 28, 99, 100, 101};
    mTypes[kRotatingGoboWheel] = {9, 29, 30, 31, 107, 108, 109, 110, 111};
    // kMixedWheel gets no list and stays empty, so the first channel of a mixed wheel fails the
    // CefCheck in ClassifyWheelChannels.
    mTypes[kPrismWheel] = {7, 32, 33};
}

AttributeTypeList const& StandardWheelAttributeTypes::GetAttrTypes(WheelType wheelType) const
{
    KS_ASSERT(wheelType >= 0 && wheelType < kNumberOfWheelTypes);
    return mTypes[wheelType];
}

AttributeTypeList const& UserAttributeTypes()
{
    // The static local is built once, on the first call, with 4 fixed entries plus 256 through
    // 280, which makes 29 in all.
    static AttributeTypeList const types = [] {
        AttributeTypeList list = {82, 83, 84, 85};
        for (std::uint32_t type = 256; type <= 280; ++type)
            list.push_back(type);
        return list;
    }();
    return types;
}

} // namespace lxe
