#include "KSEngineBase/Client/AttributeType.h"

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Client/AttributeNames.h"

#include <iterator>

namespace lxe {
namespace {

// Intensity first; the colour mixers followed by Amber, UV and White.
constexpr std::uint32_t kOfferedTypes[] = {1,   2,   3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15, 16,
                                           105, 106, 87, 26, 29, 30, 31, 32, 33, 34, 41, 47, 48, 49, 50,
                                           51,  52,  53, 54, 55, 56, 57, 58, 60, 61, 64, 82, 83, 84, 85};
constexpr std::uint32_t kFirstOfferedAttribute = 256;
constexpr std::uint32_t kLastOfferedAttribute = 281;

} // namespace

CAF::String AttributeType::ToString() const
{
    return AttributeNames::GetDefaultAttributeName(*this);
}

AttributeType AttributeType::FromString(CAF::String const& name)
{
    return AttributeNames::GetTypeFromName(name.c_str());
}

std::vector<AttributeType> AttributeType::GetAll()
{
    std::vector<AttributeType> types(std::begin(kOfferedTypes), std::end(kOfferedTypes));
    for (std::uint32_t type = kFirstOfferedAttribute; type <= kLastOfferedAttribute; ++type)
        types.push_back(type);
    return types;
}

// Types beyond the lookup have no class entry; they count as the common class 1.
std::uint32_t AttributeType::GetAttributeClass(AttributeType type)
{
    std::vector<std::uint32_t> const& classes = AttributeNames::GetAttrLookup();
    return type < classes.size() ? classes[type] : 1;
}

} // namespace lxe
