/*
 * A process-wide generation counter; accessors drop kept interface pointers whenever it moves on.
 */
#include "CAF/Client/COMClassObjectAccessor.h"

namespace CAF {

namespace {
std::atomic<std::uint32_t> gGeneration{0};
}

std::uint32_t FrameworkGeneration()
{
    return gGeneration.load(std::memory_order_acquire);
}

void BeginFrameworkGeneration()
{
    gGeneration.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace CAF
