#pragma once

// One allocation failing as a memory shortage makes it fail: the test program
// replaces the global operator new and delete (with malloc and free, which
// the sanitizers still watch), and an operator new of exactly the armed size
// on the arming thread throws std::bad_alloc: the next one, or the one after
// as many of that size as the skip says. Not under ThreadSanitizer: it
// ignores the Qt libraries' allocations only when they call malloc
// themselves, so the replacement would show their hand-overs as races.

#include <cstddef>
#include <functional>
#include <vector>

namespace ks::test {

#ifdef __SANITIZE_THREAD__
constexpr bool kCanFailAllocations = false;
#else
constexpr bool kCanFailAllocations = true;
#endif

void FailNextAllocationOf(std::size_t size, int skip = 0);
// The sizes of the allocations the work makes on this thread, in order.
std::vector<std::size_t> AllocationsOf(const std::function<void()>& work);
// Whether the armed allocation has failed since it was armed.
bool AllocationFailed();

} // namespace ks::test
