#include "json++/NodePool.h"
#include "json++/jsonxx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

} // namespace
