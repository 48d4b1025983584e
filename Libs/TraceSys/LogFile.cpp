/*
 * Opening marks the log as tried even if the open fails, and writing skips an unusable stream.
 */
#include "TraceSys/LogFile.h"

namespace cj::tracesys {

void LogFile::Open(const std::string& path)
{
    mOpenTried = true;
    mStream.open(path, std::ios::binary | std::ios::trunc);
}

void LogFile::Write(const TraceMessageRep& message)
{
    if (!mStream)
        return;
    message.Stream(mStream);
    mStream.flush();
}

} // namespace cj::tracesys
