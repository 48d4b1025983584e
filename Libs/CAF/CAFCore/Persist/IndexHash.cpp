#include "CAF/CAFCore/Persist/IndexHash.h"

#include <algorithm>
#include <new>

namespace CAFCore {
namespace {

constexpr unsigned int kNodesPerChunk = 64;

} // namespace

IndexHash::IndexHash(unsigned int bucketCount)
    : mBuckets(bucketCount, nullptr), mPool(sizeof(Node), kNodesPerChunk)
{
}

std::uint32_t IndexHash::Find(std::uint64_t key, std::uint64_t hash) const
{
    for (Node const* node = mBuckets[hash % mBuckets.size()]; node; node = node->mNext) {
        if (node->mKey == key)
            return node->mIndex;
    }
    return kNotFound;
}

void IndexHash::Insert(std::uint64_t key, std::uint64_t hash, std::uint32_t index)
{
    Node*& head = mBuckets[hash % mBuckets.size()];
    head = new (mPool.Allocate()) Node{head, key, index};
}

void IndexHash::Clear()
{
    std::fill(mBuckets.begin(), mBuckets.end(), nullptr);
    mPool.Flush();
}

} // namespace CAFCore
