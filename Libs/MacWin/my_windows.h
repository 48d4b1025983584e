#pragma once

// The piece of the Win32/COM programming interface that the in-house libraries
// are written against: critical sections, interlocked counts, the millisecond
// tick, COM initialisation, task memory and the process-wide class-object
// registry (ProcessCoClasses) behind CoRegisterClassObject and CoGetClassObject.

#include "Base/ComBase.h"

#include <pthread.h>

#include <cstdint>

// Rectangle of the Win32 interface; every field is a signed 64-bit value here.
struct tagRECT {
    std::int64_t left;
    std::int64_t top;
    std::int64_t right;
    std::int64_t bottom;
};
using RECT = tagRECT;

// Size of the Win32 interface, with signed 64-bit fields as the rectangle.
struct tagSIZE {
    std::int64_t cx;
    std::int64_t cy;
};
using SIZE = tagSIZE;

// Critical sections are plain POSIX mutexes (not recursive: a thread must not
// enter one it holds). Each returns the POSIX result.
int InitializeCriticalSection(pthread_mutex_t* section);
int EnterCriticalSection(pthread_mutex_t* section);
int LeaveCriticalSection(pthread_mutex_t* section);
int DeleteCriticalSection(pthread_mutex_t* section);

// Atomic 64-bit increment and decrement with a full barrier; return the new value.
long long InterlockedIncrement(long long volatile* value);
long long InterlockedDecrement(long long volatile* value);

// Milliseconds since the first call in the process; wraps after 2^32 ms.
std::uint32_t GetTickCount();

HRESULT CoInitialize(int reserved);
void CoUninitialize();

void* CoTaskMemAlloc(std::uint64_t size);
void CoTaskMemFree(void* block);
void* CoTaskMemRealloc(void* block, std::uint64_t size);

// Registers a class object (one reference kept) and writes its cookie. A later
// registration of the same class id takes over its lookups.
HRESULT CoRegisterClassObject(const _GUID& clsid, IUnknown* classObject, unsigned int context,
                              unsigned int flags, unsigned int* cookie);
// Releases the registration; an unknown or revoked cookie stops the program.
HRESULT CoRevokeClassObject(unsigned int dwRegister);
// QueryInterface on the class object registered for clsid; E_FAIL, with out
// untouched, when there is none.
HRESULT CoGetClassObject(const _GUID& clsid, unsigned int context, void* serverInfo, const _GUID& iid,
                         void** out);

namespace macwin {
// The tick for an elapsed time: whole milliseconds, low 32 bits.
std::uint32_t TickCountFromNanoseconds(std::uint64_t elapsed);
} // namespace macwin
