/*
 * Maps keys to table indexes through chains of pool-allocated nodes. Insert pushes a node at the
 * head of its bucket's chain, first growing the bucket array once the count reaches it. Find walks
 * one chain, and Clear hands every node back to the pool at once.
 */
#include "CAF/CAFCore/Persist/IndexHash.h"

#include <new>

namespace CAFCore {
namespace {

constexpr unsigned int kNodesPerChunk = 64;

} // namespace

IndexHash::IndexHash(unsigned int bucketCount)
    : mInitialBuckets(bucketCount), mBuckets(bucketCount, nullptr), mPool(sizeof(Node), kNodesPerChunk)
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
    // With 1023 buckets, the insert that finds 1023 keys already present first grows the table to
    // 2047 buckets.
    if (mCount >= mBuckets.size())
        Grow();
    Node*& head = mBuckets[hash % mBuckets.size()];
    head = new (mPool.Allocate()) Node{head, key, hash, index};
    ++mCount;
}

// Relinks the nodes into twice as many buckets (plus one, keeping the count odd).
void IndexHash::Grow()
{
    std::vector<Node*> buckets(2 * mBuckets.size() + 1, nullptr);
    for (Node* node : mBuckets) {
        while (node) {
            Node* next = node->mNext;
            // Each node keeps its hash, so relinking needs no rehash.
            Node*& head = buckets[node->mHash % buckets.size()];
            node->mNext = head;
            head = node;
            node = next;
        }
    }
    mBuckets.swap(buckets);
}

void IndexHash::Clear()
{
    mBuckets.assign(mInitialBuckets, nullptr);
    mCount = 0;
    mPool.Flush();
}

} // namespace CAFCore
