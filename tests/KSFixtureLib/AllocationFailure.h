#pragma once

// One allocation failing as a memory shortage makes it fail: the test program
// replaces the global operator new and delete (with malloc and free, which
// the sanitizers still watch), and an operator new of exactly the armed size
// on the arming thread throws std::bad_alloc: the next one, or the one after
// as many of that size as the skip says; or the k-th of a stretch of Qt's
// work fails, as the caller says. Not under ThreadSanitizer: it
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

// How an allocation fails: as operator new does, through the new handler
// (without one it throws), or thrown where it is, as Qt's own containers
// throw a shortage of the heap.
enum class Shortage { kOperatorNew, kThrown };

// Fails the k-th allocation (from 1) of the next stretch of Qt's work on this
// thread: it begins at an allocation of the given size made by Qt's network
// library, and ends at the first one the program's own code makes.
void FailAllocationInQtStretch(std::size_t firstSize, int k, Shortage shortage = Shortage::kOperatorNew);
// How many allocations that stretch made, once it has ended short of the
// k-th; -1 before.
int QtStretchLength();

} // namespace ks::test
