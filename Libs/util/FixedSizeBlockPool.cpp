/*
 * Keeps a chunk list and a free list, both threaded through the memory they describe: Grow carves
 * a new chunk into blocks, Allocate and Free pop and push the free-list head, and Flush walks the
 * chunk links to delete every chunk.
 */
#include "util/FixedSizeBlockPool.h"

#include <algorithm>
#include <cstring>

namespace utl {

namespace {
constexpr unsigned int kLinkSize = 8;
static_assert(sizeof(void*) == kLinkSize, "links are 8 bytes");
} // namespace

// A block size of 3 becomes 8 so that a free block can hold its link, and 0 blocks per chunk
// becomes 1.
FixedSizeBlockPool::FixedSizeBlockPool(unsigned int blockSize, unsigned int blocksPerChunk)
    : mBlockSize(std::max(blockSize, kLinkSize)), mBlocksPerChunk(std::max(blocksPerChunk, 1u)),
      mFree(nullptr), mChunks(nullptr)
{
}

FixedSizeBlockPool::~FixedSizeBlockPool()
{
    Flush();
}

// Links are copied bytewise: block sizes need not be multiples of 8.
void* FixedSizeBlockPool::ReadLink(const void* at)
{
    void* link;
    std::memcpy(&link, at, sizeof(link));
    return link;
}

void FixedSizeBlockPool::WriteLink(void* at, void* link)
{
    std::memcpy(at, &link, sizeof(link));
}

void FixedSizeBlockPool::Grow()
{
    unsigned char* chunk = new unsigned char[GetChunkBytes()];
    WriteLink(chunk, mChunks);
    mChunks = chunk;
    unsigned char* block = chunk + kLinkSize;
    // With 16-byte blocks and 4 per chunk, the 72-byte chunk has blocks at offsets 8, 24, 40 and
    // 56; the loop links the first three onward and leaves the one at 56 for the line below.
    for (std::uint32_t i = 0; i + 1 < mBlocksPerChunk; ++i, block += mBlockSize)
        WriteLink(block, block + mBlockSize);
    // Chained to any blocks still free, so that an early Grow loses none.
    WriteLink(block, mFree);
    mFree = chunk + kLinkSize;
}

void FixedSizeBlockPool::Flush()
{
    while (mChunks != nullptr) {
        unsigned char* chunk = static_cast<unsigned char*>(mChunks);
        mChunks = ReadLink(chunk);
        delete[] chunk;
    }
    mFree = nullptr;
}

void* FixedSizeBlockPool::Allocate()
{
    if (mFree == nullptr)
        Grow();
    void* block = mFree;
    mFree = ReadLink(block);
    return block;
}

void FixedSizeBlockPool::Free(void* block)
{
    if (block == nullptr)
        return;
    WriteLink(block, mFree);
    mFree = block;
}

} // namespace utl
