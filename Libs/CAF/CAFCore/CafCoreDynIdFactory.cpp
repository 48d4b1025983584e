/*
 * Assigns small 16-bit numbers to GUIDs and hands out run-time ids and process-unique 32-bit ids,
 * each call under the object's mutex. DynamicIdFactoryImpl keeps its GUIDs in two structures so
 * lookups run both ways. A 127-bucket hash of chain nodes, drawn from a fixed-size block pool,
 * maps a GUID to its number. An array of GUID pointers, whose index is the number, maps back.
 * FindNode leaves the bucket it hashed in mLastBucket for Enter to insert into. UniqueIdAllocator
 * fills its slots in order and counts references per slot rather than per id.
 */
#include "CAF/CAFCore/CafCoreDynIdFactory.h"

#include "Base/Assert.h"
#include "CAF/Client/CafIds.h"
#include "CAF/String/CAFString.h"
#include "sys/ClassId.h"

#include <cstdio>
#include <new>

namespace CAFCore {

namespace {

constexpr std::uint32_t kBlockSize = 32;
constexpr std::uint32_t kBlocksPerChunk = 50;
// A slot whose next number reaches this is full, so each slot gives out the numbers 0 through
// 0xFFFE.
constexpr std::uint16_t kNoMoreNumbers = 0xFFFF;
// The highest dynamic number; Enter refuses once the table already holds kLastDynId + 1 GUIDs,
// numbered 0 through 0xFFFF.
constexpr std::uint32_t kLastDynId = 0xFFFF;
// Past this the counter would reach the ids of streams, then wrap to class ids.
constexpr std::uint32_t kRunTimeIdCount = CAFId::kFirstStreamRunTimeId - CAFId::kFirstRunTimeId;

} // namespace

// ---- DynamicIdFactoryImpl

DynamicIdFactoryImpl::DynamicIdFactoryImpl()
    : mBuckets(new Node*[kBucketCount]()), mBucketCount(kBucketCount), mPool(kBlockSize, kBlocksPerChunk),
      mGuids(32, 0, 32, false, true)
{
    static_assert(sizeof(Node) <= kBlockSize, "a chain node fills one pool block");
    // The null GUID is entered first so it takes number 0; no other thread can see the object yet,
    // so Enter runs here without the lock.
    static const _GUID invalid = {};
    std::uint16_t dynid = 0;
    Enter(invalid, dynid);
    KS_ASSERT(dynid == 0);
}

DynamicIdFactoryImpl::~DynamicIdFactoryImpl()
{
    // Only the bucket array is deleted; the nodes were placed in mPool's blocks and are not
    // deleted one by one.
    delete[] mBuckets;
}

HRESULT DynamicIdFactoryImpl::GetDynamicId(const _GUID& guid, std::uint16_t* dynId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return Enter(guid, *dynId) ? S_OK : E_FAIL;
}

HRESULT DynamicIdFactoryImpl::GetGuid(std::uint16_t dynId, const _GUID** guid)
{
    std::lock_guard<std::mutex> lock(mMutex);
    *guid = FindGuid(dynId);
    return *guid ? S_OK : E_FAIL;
}

// "{8000, 14} " for a static id; "{{GUID} (3), 0} " for a dynamic one.
HRESULT DynamicIdFactoryImpl::ConvertCAFIDToString(std::uint32_t id, ICAFString** text)
{
    char buffer[512];
    const std::uint32_t high = id >> 16;
    const std::uint32_t low = id & 0xFFFF;
    const _GUID* guid = nullptr;
    // Ids with the top bit set are not looked up; otherwise the high half is taken as a GUID
    // number. Example: 0x80000014 prints "{8000, 14} ", while 0x00030000, with a GUID entered as
    // 3, prints that GUID, then "(3), 0".
    if ((id & 0x80000000u) == 0) {
        std::lock_guard<std::mutex> lock(mMutex);
        guid = FindGuid(static_cast<std::uint16_t>(high));
    }
    // A number with no GUID entered falls back to the plain hex form.
    if (guid)
        std::snprintf(buffer, sizeof buffer, "{%s (%x), %x} ", sys::ClassId(*guid).c_str(), high, low);
    else
        std::snprintf(buffer, sizeof buffer, "{%x, %x} ", high, low);
    CAF::String(buffer).GetADIStringI(text);
    return S_OK;
}

HRESULT DynamicIdFactoryImpl::AllocateCaf(std::uint32_t* id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Once the counter has covered the whole range, every later call fails.
    if (mRunTimeCounter == kRunTimeIdCount)
        return E_FAIL;
    *id = CAFId::kFirstRunTimeId + mRunTimeCounter++;
    return S_OK;
}

HRESULT DynamicIdFactoryImpl::FindDynamicId(const _GUID& guid, std::uint16_t* dynId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    Node const* node = FindNode(guid);
    *dynId = node ? node->dynId : 0;
    return node ? S_OK : S_FALSE;
}

std::uint32_t DynamicIdFactoryImpl::GetCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mGuids.Count();
}

DynamicIdFactoryImpl::Node* DynamicIdFactoryImpl::FindNode(const _GUID& guid)
{
    // The bucket is left in mLastBucket for Enter, so Enter must insert right after its own
    // FindNode, with no other hashing in between.
    mLastBucket = guid.Data1 % mBucketCount;
    for (Node* node = mBuckets[mLastBucket]; node; node = node->next) {
        if (IsEqualGUID(node->guid, guid))
            return node;
    }
    return nullptr;
}

bool DynamicIdFactoryImpl::Enter(const _GUID& guid, std::uint16_t& dynId)
{
    // A GUID already entered keeps its first number, so repeated calls never grow the table.
    if (Node const* node = FindNode(guid)) {
        dynId = node->dynId;
        return true;
    }
    // GUIDs can come from files (a stream's GUID map): a full table refuses, it does not stop.
    if (mGuids.Count() > kLastDynId) {
        dynId = 0;
        return false;
    }
    // The node is built in one pool block (see the static_assert) and pushed on the head of its
    // chain.
    Node* node = new (mPool.Allocate()) Node{mBuckets[mLastBucket], guid, 0};
    mBuckets[mLastBucket] = node;
    ++mNodeCount;
    // The array holds a pointer to the node's own GUID, and its index becomes the number, so
    // FindGuid(n) returns it; the first GUID after the null one gets Count() 2 - 1 = 1.
    mGuids.Add(&node->guid);
    node->dynId = static_cast<std::uint16_t>(mGuids.Count() - 1);
    dynId = node->dynId;
    return true;
}

const _GUID* DynamicIdFactoryImpl::FindGuid(std::uint16_t dynId) const
{
    // Out-of-range numbers give null, which GetGuid reports as E_FAIL.
    return dynId < mGuids.Count() ? mGuids[dynId] : nullptr;
}

// ---- UniqueIdAllocator

HRESULT UniqueIdAllocator::AllocateId(std::uint32_t* id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Slots are tried in order and each is used until full: slot 0 gives 0x0000 to 0xFFFE, then
    // the next id is 0x00010000.
    for (std::uint32_t slot = 0; slot < kSlotCount; ++slot) {
        Slot& s = mSlots[slot];
        if (s.mNextNumber == kNoMoreNumbers)
            continue;
        *id = slot << 16 | s.mNextNumber;
        ++s.mNextNumber;
        // The count is per slot: each id handed out adds one to its slot, and AddRefId and
        // ReleaseId move the count of the id's slot.
        ++s.mReferenceCount;
        return S_OK;
    }
    return E_FAIL;
}

HRESULT UniqueIdAllocator::AddRefId(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ++SlotOf(id).mReferenceCount;
    return S_OK;
}

HRESULT UniqueIdAllocator::ReleaseId(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    Slot& slot = SlotOf(id);
    KS_ASSERT_TEXT(slot.mReferenceCount != 0, "mReferenceCount");
    --slot.mReferenceCount;
    return S_OK;
}

std::uint32_t UniqueIdAllocator::GetReferenceCount(std::uint32_t slot) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Takes a slot index, not an id; an index past the slots reads 0.
    return slot < kSlotCount ? mSlots[slot].mReferenceCount : 0;
}

UniqueIdAllocator::Slot& UniqueIdAllocator::SlotOf(std::uint32_t id)
{
    // The slot is the id's high half; ids not made by AllocateId are caught only by the assertion.
    const std::uint32_t slot = id >> 16;
    KS_ASSERT(slot < kSlotCount);
    return mSlots[slot];
}

} // namespace CAFCore
