#pragma once

// Hands out memory blocks of one fixed size from chunks, with a free list (the
// dynamic-id table and the binary stream's maps take their entries from such
// pools). A chunk is one allocation: an 8-byte link to the previous chunk, then
// the blocks; a free block holds the link to the next free block in its first
// 8 bytes. Blocks live until Flush or destruction; single blocks are never
// given back to the system.

#include <cstdint>

namespace utl {

class FixedSizeBlockPool {
public:
    // Nothing is allocated yet. Blocks smaller than a link are made link-sized.
    FixedSizeBlockPool(unsigned int blockSize, unsigned int blocksPerChunk);
    FixedSizeBlockPool(const FixedSizeBlockPool&) = delete;
    FixedSizeBlockPool& operator=(const FixedSizeBlockPool&) = delete;
    ~FixedSizeBlockPool();

    // Allocates one chunk, puts it at the head of the chunk list and makes its
    // blocks, in address order, the free list.
    void Grow();
    // Frees every chunk; every block handed out becomes invalid.
    void Flush();

    // Takes the first free block (growing first when there is none).
    void* Allocate();
    // Puts a block back at the head of the free list.
    void Free(void* block);

    unsigned int GetBlockSize() const { return mBlockSize; }
    unsigned int GetBlocksPerChunk() const { return mBlocksPerChunk; }
    std::uint64_t GetChunkBytes() const { return 8 + std::uint64_t(mBlockSize) * mBlocksPerChunk; }
    void* GetFreeList() const { return mFree; }
    void* GetChunkList() const { return mChunks; }

private:
    static void* ReadLink(const void* at);
    static void WriteLink(void* at, void* link);

    std::uint32_t mBlockSize;
    std::uint32_t mBlocksPerChunk;
    void* mFree;
    void* mChunks;
};

} // namespace utl
