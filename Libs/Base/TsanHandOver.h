#pragma once

// Marks a hand-over between threads that ThreadSanitizer cannot see: the
// system Qt is not instrumented, so QThread::wait orders nothing for the tool.
// The thread that hands over releases a token after its last access; the
// receiving thread acquires it before its first one. Empty in other builds.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#define KS_TSAN_RELEASE(address) __tsan_release(address)
#define KS_TSAN_ACQUIRE(address) __tsan_acquire(address)
#else
#define KS_TSAN_RELEASE(address) static_cast<void>(address)
#define KS_TSAN_ACQUIRE(address) static_cast<void>(address)
#endif
