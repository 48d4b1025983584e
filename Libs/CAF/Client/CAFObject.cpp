/*
 * Keeps an id-to-object map and an object-to-id map, changed together, so an object's id is found
 * again when it detaches.
 */
#include "CAF/Client/CAFObject.h"

#include "Base/Assert.h"

namespace CAF {

std::uint32_t ObjectDomain::AllocateId(ICAFObject* object)
{
    // Ids count up from 0 and are never reused after detach.
    const std::uint32_t id = mNextId++;
    mMap[id] = object;
    mReverseMap[object] = id;
    return id;
}

void ObjectDomain::ObjectDetach(ICAFObject* object)
{
    const auto it = mReverseMap.find(object);
    KS_ASSERT(it != mReverseMap.end());
    const auto jt = mMap.find(it->second);
    KS_ASSERT(jt != mMap.end());
    mMap.erase(jt);
    mReverseMap.erase(it);
}

ICAFObject* ObjectDomain::LookupObject(std::uint32_t id)
{
    const auto it = mMap.find(id);
    // Unknown or detached ids give null.
    return it == mMap.end() ? nullptr : it->second;
}

} // namespace CAF
