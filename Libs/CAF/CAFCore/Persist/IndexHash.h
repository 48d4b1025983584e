#pragma once

#include "util/FixedSizeBlockPool.h"

#include <cstdint>
#include <vector>

namespace CAFCore {

// A hash table from a key to a table index, chained, with its nodes taken from
// a block pool so that entering keys does not allocate per entry. The caller
// gives each key's hash; the bucket is the hash modulo the bucket count. The
// table starts with the given number of buckets and doubles it whenever it
// holds more keys than buckets, so lookups stay short however many objects a
// stream holds.
class IndexHash {
public:
    static constexpr std::uint32_t kNotFound = 0xFFFFFFFFu;

    explicit IndexHash(unsigned int bucketCount);
    IndexHash(IndexHash const&) = delete;
    IndexHash& operator=(IndexHash const&) = delete;

    std::uint32_t Find(std::uint64_t key, std::uint64_t hash) const;
    // The key must not be in the table yet.
    void Insert(std::uint64_t key, std::uint64_t hash, std::uint32_t index);
    void Clear();

private:
    struct Node {
        Node* mNext;
        std::uint64_t mKey;
        std::uint64_t mHash;
        std::uint32_t mIndex;
    };

    void Grow();

    unsigned int mInitialBuckets;
    std::vector<Node*> mBuckets;
    std::size_t mCount = 0;
    utl::FixedSizeBlockPool mPool;
};

} // namespace CAFCore
