#include "KSFixtureLib/FixtureRecParams.h"

namespace lxe {

FixtureRecParams::FixtureRecParams(std::int32_t id, CAF::String const& guid, CAF::String const& name,
                                   std::int32_t flags, std::int32_t manufacturerId, std::int32_t classId,
                                   FixtureFormat format, std::int32_t version, std::int32_t modVersion,
                                   CAF::String const& data)
    : mId(id), mGuid(guid), mName(name), mFlags(flags), mManufacturerId(manufacturerId), mClassId(classId),
      mFormat(format), mVersion(version), mModVersion(modVersion), mData(data)
{
}

} // namespace lxe
