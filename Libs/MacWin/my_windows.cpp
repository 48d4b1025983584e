/*
 * Maps the Win32 and COM calls used by the libraries onto POSIX and the C library. Critical
 * sections become pthread mutexes, interlocked counts become GCC atomic builtins, and task memory
 * becomes malloc, free and realloc. The tick is counted from a monotonic clock. Class-object
 * registration is forwarded to the process-wide registry returned by GetCoClasses. Nothing here
 * holds state of its own except the tick's start time.
 */
#include "MacWin/my_windows.h"

#include "MacWin/ProcessCoClasses.h"

#include <time.h>

#include <cstdlib>

int InitializeCriticalSection(pthread_mutex_t* section)
{
    return pthread_mutex_init(section, nullptr);
}

int EnterCriticalSection(pthread_mutex_t* section)
{
    return pthread_mutex_lock(section);
}

int LeaveCriticalSection(pthread_mutex_t* section)
{
    return pthread_mutex_unlock(section);
}

int DeleteCriticalSection(pthread_mutex_t* section)
{
    return pthread_mutex_destroy(section);
}

long long InterlockedIncrement(long long volatile* value)
{
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

long long InterlockedDecrement(long long volatile* value)
{
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

namespace macwin {

std::uint32_t TickCountFromNanoseconds(std::uint64_t elapsed)
{
    // Example: 5,000,000,000 ns gives 5000.0 ms, which is truncated to 5000.
    const double milliseconds = static_cast<double>(elapsed) / 1000000.0;
    // Going through 64 bits first keeps only the low 32 bits of the whole count, so 2^32 + 5 ms
    // becomes 5.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(milliseconds));
}

} // namespace macwin

namespace {

std::uint64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds scaled to nanoseconds, plus the nanosecond remainder of the current second.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace

std::uint32_t GetTickCount()
{
    // Set on the first call only, so that call returns 0 and later calls count from it.
    static const std::uint64_t start = MonotonicNanoseconds();
    return macwin::TickCountFromNanoseconds(MonotonicNanoseconds() - start);
}

// COM needs no start-up here, so this always succeeds and CoUninitialize has nothing to undo.
HRESULT CoInitialize(int)
{
    return S_OK;
}

void CoUninitialize()
{
}

// Task memory is plain C heap memory, so a block from CoTaskMemAlloc or CoTaskMemRealloc goes back
// through CoTaskMemFree.
void* CoTaskMemAlloc(std::uint64_t size)
{
    return std::malloc(size);
}

void CoTaskMemFree(void* block)
{
    std::free(block);
}

void* CoTaskMemRealloc(void* block, std::uint64_t size)
{
    return std::realloc(block, size);
}

HRESULT CoRegisterClassObject(const _GUID& clsid, IUnknown* classObject, unsigned int context,
                              unsigned int flags, unsigned int* cookie)
{
    return GetCoClasses().CoRegisterClassObject(clsid, classObject, context, flags, cookie);
}

HRESULT CoRevokeClassObject(unsigned int dwRegister)
{
    return GetCoClasses().CoRevokeClassObject(dwRegister);
}

HRESULT CoGetClassObject(const _GUID& clsid, unsigned int context, void* serverInfo, const _GUID& iid,
                         void** out)
{
    return GetCoClasses().CoGetClassObject(clsid, context, serverInfo, iid, out);
}
