/*
 * Wraps one pthread mutex made recursive, so the thread holding it may lock it again. Each Lock
 * must be matched by an Unlock.
 */
#include "TraceSys/CriticalSection.h"

namespace sys {

CriticalSection::CriticalSection()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // The recursive type lets TraceSys call its own locking methods while it already holds the
    // lock.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CriticalSection::~CriticalSection()
{
    pthread_mutex_destroy(&mMutex);
}

void CriticalSection::Lock()
{
    pthread_mutex_lock(&mMutex);
}

void CriticalSection::Unlock()
{
    pthread_mutex_unlock(&mMutex);
}

} // namespace sys
