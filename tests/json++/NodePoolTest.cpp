#include "json++/FreeInBackground.h"
#include "json++/NodePool.h"
#include "json++/jsonxx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using jsonxx::detail::NodePool;

struct Block {
    unsigned char* bytes;
    size_t size;
};

// Fills every block with its own byte, then checks that none was overwritten:
// blocks of every size are apart, aligned, and handed out again when freed.
TEST(NodePoolTest, BlocksAreApartAlignedAndReused)
{
    std::vector<Block> blocks;
    for (int round = 0; round < 40; ++round)
        for (size_t size = 1; size <= NodePool::kLargest; size += 9)
            blocks.push_back({static_cast<unsigned char*>(NodePool::Allocate(size)), size});
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i].bytes) % 16, 0u);
        std::memset(blocks[i].bytes, static_cast<int>(i % 251), blocks[i].size);
    }
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t b = 0; b < blocks[i].size; ++b)
            ASSERT_EQ(blocks[i].bytes[b], i % 251) << "block " << i;

    std::set<unsigned char*> freed;
    for (const Block& block : blocks) {
        NodePool::Free(block.bytes, block.size);
        freed.insert(block.bytes);
    }
    for (const Block& block : blocks)
        EXPECT_EQ(freed.count(static_cast<unsigned char*>(NodePool::Allocate(block.size))), 1u);
}

std::string Document(int seed)
{
    std::string text = "{";
    for (int i = 0; i < 200; ++i)
        text += "\"k" + std::to_string((i * 37 + seed) % 200) + "\": [\"" + std::to_string(i)
            + " a longer text than a short string holds\", {\"n\": " + std::to_string(i) + "}],";
    return text + "}";
}

// Trees are built on one thread and freed on another, also after the
// building thread has ended.
TEST(NodePoolThreadTest, TreesMoveBetweenThreads)
{
    for (int round = 0; round < 3; ++round) {
        std::vector<jsonxx::Object> trees(4);
        std::vector<std::thread> builders;
        for (size_t t = 0; t < trees.size(); ++t)
            builders.emplace_back([&trees, t] { trees[t].parse(Document(static_cast<int>(t))); });
        for (std::thread& builder : builders)
            builder.join();

        std::vector<std::thread> freers;
        for (jsonxx::Object& tree : trees)
            freers.emplace_back([&tree] {
                EXPECT_EQ(tree.size(), 200u);
                EXPECT_EQ(tree.get<jsonxx::Array>("k5").get<jsonxx::Object>(1).size(), 1u);
                tree.reset();
                jsonxx::Object again;
                EXPECT_TRUE(again.parse(Document(9)));
            });
        for (std::thread& freer : freers)
            freer.join();
    }
}

// The blocks a thread shares are the ones it freed, each once, also after
// some were handed out again and freed once more: a thread that starts
// afterwards is handed every one of them.
TEST(NodePoolThreadTest, AThreadSharesEveryBlockItFreedOnce)
{
    constexpr size_t kSize = NodePool::kLargest;
    constexpr size_t kBlocks = 300;
    std::set<void*> freed;
    std::thread([&freed] {
        std::vector<void*> blocks;
        for (size_t i = 0; i < kBlocks; ++i)
            blocks.push_back(NodePool::Allocate(kSize));
        freed.insert(blocks.begin(), blocks.end());
        for (void* block : blocks)
            NodePool::Free(block, kSize);
        blocks.resize(kBlocks / 2);
        for (void*& block : blocks)
            block = NodePool::Allocate(kSize);
        for (void* block : blocks)
            NodePool::Free(block, kSize);
        NodePool::ShareFreeBlocks();
    }).join();
    ASSERT_EQ(freed.size(), kBlocks);

    // Blocks of this size that ended threads left may come first.
    std::multiset<void*> taken;
    std::thread([&taken, &freed] {
        size_t seen = 0;
        for (size_t i = 0; i < 2 * kBlocks && seen < kBlocks; ++i) {
            void* block = NodePool::Allocate(kSize);
            taken.insert(block);
            seen += freed.count(block);
        }
    }).join();
    for (void* block : freed)
        EXPECT_EQ(taken.count(block), 1u);
    for (void* block : taken)
        NodePool::Free(block, kSize);
}

// A thread that only frees gives its blocks back to the threads that build:
// trees handed over for freeing, from one thread and from several at once,
// are built again from the same chunks.
TEST(NodePoolThreadTest, TreesFreedInTheBackgroundLeaveTheirBlocksToTheBuilders)
{
    const std::size_t before = NodePool::ChunkCount();
    jsonxx::Object probe;
    ASSERT_TRUE(probe.parse(Document(0)));
    if (NodePool::ChunkCount() == before)
        GTEST_SKIP() << "every node is a heap block of its own under AddressSanitizer";
    const auto buildAndHandOver = [](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            auto tree = std::make_unique<jsonxx::Object>();
            for (int part = 0; part < 20; ++part) {
                jsonxx::Object piece;
                ASSERT_TRUE(piece.parse(Document(round + part)));
                tree->import("part" + std::to_string(part), std::move(piece));
            }
            ASSERT_EQ(tree->size(), 20u);
            jsonxx::FreeInBackground(std::move(tree));
        }
    };
    const std::size_t start = NodePool::ChunkCount();
    buildAndHandOver(1);
    const std::size_t perTree = NodePool::ChunkCount() - start + 1;

    buildAndHandOver(60);
    std::vector<std::thread> builders;
    for (int t = 0; t < 4; ++t)
        builders.emplace_back(buildAndHandOver, 15);
    for (std::thread& builder : builders)
        builder.join();
    // Two trees may be on their way to the freeing thread, beside the one
    // each builder holds, and a builder takes a whole shared list of blocks
    // of one size; kept by the freeing thread, 121 trees would take theirs.
    EXPECT_LE(NodePool::ChunkCount() - start, 16 * perTree) << perTree << " chunks a tree";
}

} // namespace
