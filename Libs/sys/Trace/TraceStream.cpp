/*
 * Formats a message into a fixed buffer through an ostream, then passes that buffer as text to the
 * process's trace logger.
 */
#include "sys/Trace/TraceStream.h"

#include "sys/Trace/TraceLogger.h"

#include <locale>

namespace sys::trace {

TraceStream::TraceStream()
    : mTraceSys(&GetTraceSys()), mFixedBuffer(mBuffer, kBufferSize), mStream(&mFixedBuffer)
{
    // Log text is the same whatever locale the application sets.
    mStream.imbue(std::locale::classic());
}

std::ostream& TraceStream::GetStream()
{
    // Clearing the state matters: once the buffer fills, the stream sets badbit and would drop
    // every later write.
    mStream.clear();
    mFixedBuffer.Rewind();
    return mStream;
}

void TraceStream::TraceMsg(const Group& group, Severity severity)
{
    mBuffer[kBufferSize - 1] = '\0';
    mTraceSys->Trace(group, severity, mBuffer);
}

void TraceStream::TraceInstanceMsg(const Group& group, Severity severity, unsigned int instance)
{
    mBuffer[kBufferSize - 1] = '\0';
    mTraceSys->Trace(group, severity, mBuffer, instance);
}

} // namespace sys::trace
