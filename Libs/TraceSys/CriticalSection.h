#pragma once

// sys::CriticalSection: a recursive lock, the base of every trace group and the
// lock of the trace system. Also usable with std::lock_guard.

#include <pthread.h>

namespace sys {

class CriticalSection {
public:
    CriticalSection();
    virtual ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Lock();
    void Unlock();

    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    pthread_mutex_t mMutex;
};

} // namespace sys
