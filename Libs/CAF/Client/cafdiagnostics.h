#pragma once

// CAFDiags: the framework's shared diagnostic text stream and its boot-log
// line. A writer holds smCriticalSection, writes its line to GetStream() ending
// with a zero byte, and passes GetTrace() to BootLogTrace. The buffer's last
// byte is never written, so GetTrace() is a terminated text even when a line
// was cut at the buffer's end.

#include "Base/ComBase.h"

#include <pthread.h>

#include <cstdint>
#include <iosfwd>

namespace CAF {

struct TraceRecord {
    const char* first;
    const char* second;
};

struct FailedResultRecord {
    HRESULT result;
    const char* text;
};

} // namespace CAF

class CAFDiags {
public:
    static constexpr std::uint32_t kBufferSize = 4096;

    // Rewinds the stream to the start of the buffer with its error state cleared.
    static std::ostream& GetStream();
    static const char* GetTrace();
    // To the boot-log service when one is registered; its lookup's failure otherwise.
    static HRESULT BootLogTrace(const char* text);
    static void Trace(const char* first, const char* second);
    static void FailedHR(HRESULT result, const char* text);

    static void ResetTime();
    // Milliseconds since ResetTime.
    static std::uint32_t GetTime();

    static pthread_mutex_t smCriticalSection;

private:
    static void Send(std::uint32_t event, void* data);

    static char smBuffer[kBufferSize];
    static std::uint32_t mResetTickCount;
};
