/*
 * Tests utl::FixedSizeBlockPool, which carves fixed-size blocks out of chunks it allocates on
 * demand. Each chunk begins with a link to the next chunk, and its blocks follow; freed blocks go
 * on a free list that Allocate serves first. LinkAt reads a link with memcpy, so the chunk bytes
 * never have to be cast to a pointer type.
 */
#include "util/FixedSizeBlockPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

void* LinkAt(const void* at)
{
    void* link;
    std::memcpy(&link, at, sizeof(link));
    return link;
}

TEST(FixedSizeBlockPoolTest, NothingIsAllocatedUntilTheFirstBlock)
{
    utl::FixedSizeBlockPool pool(16, 4);
    EXPECT_EQ(pool.GetChunkList(), nullptr);
    EXPECT_EQ(pool.GetFreeList(), nullptr);
    // A chunk is 8 bytes of link plus 4 blocks of 16, which makes 72 bytes.
    EXPECT_EQ(pool.GetChunkBytes(), 72u);
}

TEST(FixedSizeBlockPoolTest, HandsOutBlocksInAddressOrderChunkByChunk)
{
    struct Case {
        const char* name;
        unsigned blockSize, perChunk, allocations, wantChunks;
    };
    // The chunks needed are the allocations divided by the blocks per chunk, rounded up: 7 blocks
    // at 3 per chunk need 3 chunks.
    const Case kCases[] = {
        {"16 x 4, one chunk", 16, 4, 4, 1},
        {"16 x 4, a second chunk", 16, 4, 5, 2},
        {"odd block size", 12, 3, 7, 3},
        {"one block per chunk", 8, 1, 3, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        utl::FixedSizeBlockPool pool(c.blockSize, c.perChunk);
        std::vector<unsigned char*> blocks;
        for (unsigned int i = 0; i < c.allocations; ++i)
            blocks.push_back(static_cast<unsigned char*>(pool.Allocate()));
        // Blocks of one chunk follow its 8-byte link back to back.
        unsigned chunks = 0;
        for (void* chunk = pool.GetChunkList(); chunk != nullptr; chunk = LinkAt(chunk))
            ++chunks;
        EXPECT_EQ(chunks, c.wantChunks);
        unsigned char* firstChunk = nullptr;
        // The list ends at the oldest chunk, which holds the first blocks handed out.
        for (void* chunk = pool.GetChunkList(); chunk != nullptr; chunk = LinkAt(chunk))
            firstChunk = static_cast<unsigned char*>(chunk);
        for (unsigned int i = 0; i < c.perChunk && i < c.allocations; ++i)
            EXPECT_EQ(blocks[i], firstChunk + 8 + i * c.blockSize);
        for (unsigned char* b : blocks)
            std::memset(b, 0xAB, c.blockSize); // every byte of a block is usable
    }
}

TEST(FixedSizeBlockPoolTest, FreedBlocksComeBackFirst)
{
    utl::FixedSizeBlockPool pool(16, 4);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Free(a);
    EXPECT_EQ(pool.Allocate(), a);
    pool.Free(b);
    // Freed blocks come back last in, first out: freeing b and then a returns a, then b.
    pool.Free(a);
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_EQ(pool.Allocate(), b);
}

TEST(FixedSizeBlockPoolTest, FlushFreesEveryChunk)
{
    utl::FixedSizeBlockPool pool(32, 2);
    for (int i = 0; i < 5; ++i)
        pool.Allocate();
    pool.Flush();
    EXPECT_EQ(pool.GetChunkList(), nullptr);
    EXPECT_EQ(pool.GetFreeList(), nullptr);
    EXPECT_NE(pool.Allocate(), nullptr);
}

TEST(FixedSizeBlockPoolTest, GrowWithFreeBlocksLosesNone)
{
    utl::FixedSizeBlockPool pool(8, 2);
    void* first = pool.Allocate();
    void* second = pool.Allocate();
    pool.Free(second);
    // Grow adds a chunk while second still sits on the free list.
    pool.Grow();
    std::vector<void*> got;
    for (int i = 0; i < 3; ++i)
        got.push_back(pool.Allocate());
    // The new chunk's two blocks are handed out before the freed one, and none of them is lost.
    EXPECT_EQ(got[2], second);
    EXPECT_NE(first, nullptr);
}

TEST(FixedSizeBlockPoolTest, SmallBlocksHoldALink)
{
    utl::FixedSizeBlockPool pool(4, 2);
    // A 4-byte block is raised to 8 so that a free block can hold the list link, and neighbouring
    // blocks lie 8 bytes apart.
    EXPECT_EQ(pool.GetBlockSize(), 8u);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 8);
}

} // namespace
