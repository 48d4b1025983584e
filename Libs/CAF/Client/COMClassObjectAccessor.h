#pragma once

// COMClassObjectAccessor<I, clsid>::Get(): the interface I of the object
// registered under clsid, asked for once and kept as a raw pointer (the
// registry's object outlives its users). The framework's start and clean-up
// each begin a new generation, and a kept pointer serves only the generation
// it was asked in: after CleanupCAFCore every accessor answers null, so a late
// call from a destructor does nothing instead of reaching a destroyed object.

#include "Base/ComBase.h"
#include "MacWin/my_windows.h"
#include "util/COMPtr.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace CAF {

// The current generation of the framework: 0 before the first start.
std::uint32_t FrameworkGeneration();
// Called by the framework's start and clean-up.
void BeginFrameworkGeneration();

} // namespace CAF

template <class I, const _GUID* clsid>
class COMClassObjectAccessor {
public:
    static I* Get()
    {
        const std::uint32_t now = CAF::FrameworkGeneration();
        if (smGeneration.load(std::memory_order_acquire) == now)
            return smInterface.load(std::memory_order_acquire);
        std::lock_guard<std::mutex> lock(smMutex);
        if (smGeneration.load(std::memory_order_relaxed) != now) {
            smInterface.store(Ask(), std::memory_order_relaxed);
            smGeneration.store(now, std::memory_order_release);
        }
        return smInterface.load(std::memory_order_relaxed);
    }

private:
    // The registry keeps the object alive: the reference is not kept.
    static I* Ask()
    {
        COMPtr<I> found;
        if (FAILED(CoGetClassObject(*clsid, 2, nullptr, InterfaceId<I>::Get(), found.ReceiveVoid())))
            return nullptr;
        return found.Get();
    }

    static inline std::atomic<I*> smInterface{nullptr};
    static inline std::atomic<std::uint32_t> smGeneration{0xFFFFFFFFu};
    static inline std::mutex smMutex;
};
