#pragma once

// Runs work(t) on threads t = 0 .. count - 1, released together so that they overlap.

#include <atomic>
#include <thread>
#include <vector>

namespace ks::test {

template <class Work>
void RunOnThreads(int count, Work work)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) {
        threads.emplace_back([&go, &work, t] {
            while (!go.load())
                std::this_thread::yield();
            work(t);
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace ks::test
