#pragma once

// One log of the trace system (AppLog.txt, BootLog.txt): opened, and so emptied,
// at its first message of the run; a file that cannot be opened is not tried again.

#include "TraceSys/TraceMessage.h"

#include <fstream>
#include <string>

namespace cj::tracesys {

class LogFile {
public:
    bool OpenTried() const { return mOpenTried; }
    void Open(const std::string& path);
    // Writes the message line and flushes, when the file is usable.
    void Write(const TraceMessageRep& message);

private:
    std::ofstream mStream;
    bool mOpenTried = false;
};

} // namespace cj::tracesys
