#pragma once

// The framework's id services. DynamicIdFactoryImpl numbers GUIDs in the order
// they are first asked for (the null GUID is 0) and hands out run-time ids;
// UniqueIdAllocator hands out process-unique ids (slot << 16) | number. Both
// are used from the sync threads as well, so each takes a lock.

#include "CAF/Client/IDynamicIdFactory.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "MacWin/atl/ComMap.h"
#include "util/FixedSizeBlockPool.h"
#include "util/IndirectArray.h"

#include <cstdint>
#include <mutex>

namespace CAFCore {

class DynamicIdFactoryImpl : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>,
                             public IDynamicIdFactory {
public:
    static constexpr std::uint32_t kBucketCount = 127;

    DynamicIdFactoryImpl();
    DynamicIdFactoryImpl(const DynamicIdFactoryImpl&) = delete;
    DynamicIdFactoryImpl& operator=(const DynamicIdFactoryImpl&) = delete;
    virtual ~DynamicIdFactoryImpl();

    BEGIN_COM_MAP(DynamicIdFactoryImpl)
    COM_INTERFACE_ENTRY(IDynamicIdFactory)
    END_COM_MAP()

    // E_FAIL, with DynId 0, once all 65,536 numbers are given.
    HRESULT GetDynamicId(const _GUID& guid, std::uint16_t* dynId) override;
    HRESULT GetGuid(std::uint16_t dynId, const _GUID** guid) override;
    HRESULT ConvertCAFIDToString(std::uint32_t id, ICAFString** text) override;
    HRESULT AllocateCaf(std::uint32_t* id) override;
    HRESULT FindDynamicId(const _GUID& guid, std::uint16_t* dynId) override;

    // The number of GUIDs entered, the null GUID included.
    std::uint32_t GetCount() const;

private:
    // A chain node; nodes are never removed, so GUID pointers stay valid.
    struct Node {
        Node* next;
        _GUID guid;
        std::uint16_t dynId;
    };

    bool Enter(const _GUID& guid, std::uint16_t& dynId);
    Node* FindNode(const _GUID& guid);
    const _GUID* FindGuid(std::uint16_t dynId) const;

    Node** mBuckets;
    std::uint32_t mBucketCount;
    utl::FixedSizeBlockPool mPool;
    std::uint32_t mNodeCount = 0;
    std::uint32_t mLastBucket = 0;
    utl::IndirectArray<_GUID> mGuids;
    std::uint32_t mRunTimeCounter = 0;
    mutable std::mutex mMutex;
};

class UniqueIdAllocator : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>,
                          public IUniqueIdAllocator {
public:
    static constexpr std::uint32_t kSlotCount = 255;

    virtual ~UniqueIdAllocator() = default;

    BEGIN_COM_MAP(UniqueIdAllocator)
    COM_INTERFACE_ENTRY(IUniqueIdAllocator)
    END_COM_MAP()

    // E_FAIL, with id untouched, once every slot has given out all its numbers.
    HRESULT AllocateId(std::uint32_t* id) override;
    HRESULT AddRefId(std::uint32_t id) override;
    HRESULT ReleaseId(std::uint32_t id) override;

    std::uint32_t GetReferenceCount(std::uint32_t slot) const;

private:
    struct Slot {
        std::uint16_t mNextNumber = 0;
        std::uint32_t mReferenceCount = 0;
    };

    Slot& SlotOf(std::uint32_t id);

    Slot mSlots[kSlotCount];
    mutable std::mutex mMutex;
};

} // namespace CAFCore
