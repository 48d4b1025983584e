#pragma once

// Counts the heap allocations of a stretch of code and their bytes, and the
// most bytes it held at once, on every thread or on the counting thread
// alone (where other threads of a window would blur the count), through the
// sanitizer runtime's allocation hooks: a test asserts on the work a step
// does rather than on how long it takes. Without a sanitizer runtime (a
// Release build) nothing is counted and Available() is false.

#include <atomic>
#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* pointer) __attribute__((weak));

namespace ks::test {

class AllocationCount {
public:
    enum class Threads { kEvery, kThisOne };

    explicit AllocationCount(Threads threads = Threads::kEvery)
    {
        static const bool installed = Install();
        static_cast<void>(installed);
        EveryThread().store(threads == Threads::kEvery);
        CountingThread() = true;
        Counting().store(true);
        mStart = Counted().load();
        mStartBytes = CountedBytes().load();
        mStartLive = Live().load();
        Peak().store(mStartLive);
    }
    ~AllocationCount()
    {
        Counting().store(false);
        CountingThread() = false;
    }
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    static bool Available() { return __sanitizer_install_malloc_and_free_hooks != nullptr; }
    // Allocations since construction.
    long long Allocations() const { return Counted().load() - mStart; }
    // The bytes those allocations asked for.
    long long Bytes() const { return CountedBytes().load() - mStartBytes; }
    // The most bytes held at once since construction above those held then.
    long long PeakBytes() const { return Peak().load() - mStartLive; }

private:
    static std::atomic<bool>& Counting()
    {
        static std::atomic<bool> counting{false};
        return counting;
    }
    static std::atomic<bool>& EveryThread()
    {
        static std::atomic<bool> every{true};
        return every;
    }
    // Whether this thread made the count.
    static bool& CountingThread()
    {
        static thread_local bool counting = false;
        return counting;
    }
    static bool Counts()
    {
        return Counting().load(std::memory_order_relaxed)
            && (EveryThread().load(std::memory_order_relaxed) || CountingThread());
    }
    static std::atomic<long long>& Counted()
    {
        static std::atomic<long long> counted{0};
        return counted;
    }
    static std::atomic<long long>& CountedBytes()
    {
        static std::atomic<long long> counted{0};
        return counted;
    }
    // The bytes allocated while counting less those freed then.
    static std::atomic<long long>& Live()
    {
        static std::atomic<long long> live{0};
        return live;
    }
    static std::atomic<long long>& Peak()
    {
        static std::atomic<long long> peak{0};
        return peak;
    }
    static void OnMalloc(const volatile void*, std::size_t size)
    {
        if (!Counts())
            return;
        Counted().fetch_add(1, std::memory_order_relaxed);
        CountedBytes().fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
        const long long live =
            Live().fetch_add(static_cast<long long>(size), std::memory_order_relaxed) + static_cast<long long>(size);
        long long peak = Peak().load(std::memory_order_relaxed);
        while (live > peak && !Peak().compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
        }
    }
    static void OnFree(const volatile void* pointer)
    {
        if (Counts() && pointer != nullptr && __sanitizer_get_allocated_size != nullptr)
            Live().fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(pointer)),
                             std::memory_order_relaxed);
    }
    static bool Install()
    {
        return Available() && __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    }

    long long mStart = 0;
    long long mStartBytes = 0;
    long long mStartLive = 0;
};

} // namespace ks::test
