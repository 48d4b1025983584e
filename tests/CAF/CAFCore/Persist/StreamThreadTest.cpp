/*
 * Runs four threads that share the object factory, dynamic ids and class objects. Each thread does
 * 100 rounds of writing a small tree to memory and reading it back. Each round alternates the
 * root's class and writes the root and then its first child as shared objects. A round counts as
 * good only if the child read back is the root's own first child. A growable memory stream created
 * through the shared class object adds further concurrent use of the factory. The atomic counter
 * must reach 400 once all threads have joined.
 */
#include "PersistTestUtil.h"

#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/CAFCore/Persist/IBinStreamClasses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace persisttest {
namespace {

using OutStreams = ObjectFactoryClassObjectAccessor<IBinOutStreamClass, StaticTypeIdClass<0x80000009u>>;

// Streams are made and read on the sync threads too: each thread writes and
// reads its own streams while the others do the same through the shared
// framework (factory, dynamic ids, class objects).
TEST(StreamThreadTest, ThreadsWriteAndReadTheirOwnStreams)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 100;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &good] {
            for (int round = 0; round < kRounds; ++round) {
                COMPtr<TestNode> root = Node(round % 2 ? kStaticNodeClass : DynamicNodeClass(), t, "root");
                root->mChildren = {Node(kLampNodeClass, round), nullptr};
                const std::string bytes = WriteStream([&](CAFCore::BinOutStreamImpl& out) {
                    out.WriteSharedObject(root);
                    out.WriteSharedObject(root->mChildren[0]);
                });
                // InStream takes a non-const pointer, so it reads a copy of the const bytes.
                std::string copy = bytes;
                CAF::InStream in(reinterpret_cast<unsigned char*>(&copy[0]), copy.size());
                COMPtr<TestNode> read = ReadNode(*in.GetStream());
                COMPtr<TestNode> child = ReadNode(*in.GetStream());
                // mNumber holds the thread index, so a round that read another thread's data does
                // not count.
                if (read.IsValid() && read->mNumber == static_cast<unsigned int>(t) && child.IsValid()
                    && read->mChildren[0].Get() == child.Get())
                    ++good;
                COMPtr<IBinOutStream> mem;
                OutStreams::Get()->CreateGrowableMemStream(64, mem.Receive());
                mem->WriteWord32(round);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), kThreads * kRounds);
}

} // namespace
} // namespace persisttest
