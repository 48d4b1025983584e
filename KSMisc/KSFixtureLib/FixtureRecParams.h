#pragma once

// lxe::FixtureRecParams: one fixture row as the server sent it, handed from the
// sync logic to the cache database.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/IFixtureClass.h"

#include <cstdint>

namespace lxe {

class FixtureRecParams {
public:
    FixtureRecParams(std::int32_t id, CAF::String const& guid, CAF::String const& name, std::int32_t flags,
                     std::int32_t manufacturerId, std::int32_t classId, FixtureFormat format,
                     std::int32_t version, std::int32_t modVersion, CAF::String const& data);

    std::int32_t mId;
    CAF::String mGuid;
    CAF::String mName;
    std::int32_t mFlags;
    std::int32_t mManufacturerId;
    // Carried for the sync logic; the cache does not store it.
    std::int32_t mClassId;
    FixtureFormat mFormat;
    std::int32_t mVersion;
    std::int32_t mModVersion;
    CAF::String mData;
};

} // namespace lxe
