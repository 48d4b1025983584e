#include "Base/CallIntoQt.h"

#include <atomic>
#include <exception>
#include <new>

namespace ks {

namespace {

// Named in the terminate handler's report, as a shortage thrown is.
[[noreturn]] void EndWithShortage()
{
    try {
        throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        std::terminate();
    }
}

std::atomic<ShortageRelief> gRelief{nullptr};

// Operator new calls it when the heap has no room: memory held for it is
// freed first; then, within a call that runs Qt's code alone the program
// ends there, the failing allocation on its stack; elsewhere the shortage
// is thrown, as without a handler.
void OnShortage()
{
    if (const ShortageRelief relief = gRelief.load(); relief != nullptr && relief())
        return;
    if (detail::tQtAloneDepth > 0)
        EndWithShortage();
    throw std::bad_alloc();
}

// Before main, in time for every thread.
[[maybe_unused]] const bool gShortageHandlerSet = (std::set_new_handler(OnShortage), true);

} // namespace

void SetShortageRelief(ShortageRelief relief) noexcept
{
    gRelief = relief;
}

} // namespace ks
