#pragma once

// A group's message buffer: a stream over 4,096 bytes that stops at their end.
// The caller writes the text and a NUL; the last byte is forced to NUL on sending,
// so a longer text arrives cut to 4,095 characters.

#include "sys/Trace/Severity.h"

#include <cstddef>
#include <ostream>
#include <streambuf>

namespace sys::trace {

class Group;
class TraceSysImp;

class TraceStream {
public:
    static constexpr std::size_t kBufferSize = 4096;

    TraceStream();
    TraceStream(const TraceStream&) = delete;
    TraceStream& operator=(const TraceStream&) = delete;

    // The stream, its state cleared and its write position at the start.
    std::ostream& GetStream();
    std::ostream& GetTrace() { return mStream; }
    void TraceMsg(const Group& group, Severity severity);
    void TraceInstanceMsg(const Group& group, Severity severity, unsigned int instance);
    void ResetTime() {}
    unsigned int GetTime() const { return 0; }

private:
    class FixedBuffer : public std::streambuf {
    public:
        FixedBuffer(char* begin, std::size_t size) { setp(begin, begin + size); }
        void Rewind() { setp(pbase(), epptr()); }
    };

    char mBuffer[kBufferSize] = {};
    TraceSysImp* mTraceSys;
    FixedBuffer mFixedBuffer;
    std::ostream mStream;
};

} // namespace sys::trace
