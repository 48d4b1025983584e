#pragma once

// CAF::ObjectDomain: a table of framework objects by id within one domain (a
// document): ids 0, 1, 2, ... in order of allocation. It holds no references.
// The object supplies QueryInterface, AddRef and Release.

#include "Base/ComBase.h"
#include "CAF/Client/IObjectServices.h"

#include <cstdint>
#include <map>

inline constexpr _GUID IID_ICAFObjectDomain = {
    0x3ac00dab, 0x2ae6, 0x40cc, {0x94, 0xaf, 0x45, 0xa2, 0x51, 0x0f, 0x83, 0xea}};

struct ICAFObjectDomain : IUnknown {
    static const IID& GetIID() { return IID_ICAFObjectDomain; }

    virtual std::uint32_t AllocateId(ICAFObject* object) = 0;
    virtual void ObjectDetach(ICAFObject* object) = 0;
    // No reference is added.
    virtual ICAFObject* LookupObject(std::uint32_t id) = 0;

protected:
    ~ICAFObjectDomain() = default;
};

namespace CAF {

class ObjectDomain : public ICAFObjectDomain {
public:
    virtual ~ObjectDomain() = default;

    // An object given a second id keeps its first one in the id table.
    std::uint32_t AllocateId(ICAFObject* object) override;
    // The object must hold an id.
    void ObjectDetach(ICAFObject* object) override;
    ICAFObject* LookupObject(std::uint32_t id) override;

private:
    std::map<std::uint32_t, ICAFObject*> mMap;
    std::map<ICAFObject*, std::uint32_t> mReverseMap;
    std::uint32_t mNextId = 0;
};

} // namespace CAF
