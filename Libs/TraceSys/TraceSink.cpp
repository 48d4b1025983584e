/*
 * Implements the file sink and the callback sink that filters route messages to.
 */
#include "TraceSys/TraceSink.h"

namespace cj::tracesys {

FileLoggerOutput::FileLoggerOutput(const std::string& path, bool flushEveryLine)
    : mStream(path, std::ios::binary | std::ios::trunc), mFlushEveryLine(flushEveryLine)
{
}

void FileLoggerOutput::HandleMessage(const TraceMessage& message)
{
    if (!mStream)
        return;
    // The message line already ends in CR LF, so each message ends CR LF LF.
    message->Stream(mStream) << '\n';
    if (mFlushEveryLine)
        mStream.flush();
}

void FunctionLoggerOutput::HandleMessage(const TraceMessage& message)
{
    // An empty function makes the sink do nothing.
    if (mFunction)
        mFunction(message->mGroupId, message->mSeverity, message->mText.c_str());
}

} // namespace cj::tracesys
