#pragma once

// One trace message as filters, sinks and the log files see it.

#include "util/RefCount.h"
#include "util/TimeDate.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace cj::tracesys {

class TraceMessageRep : public utl::RefCount {
public:
    TraceMessageRep(const char* groupName, const char* text, std::uint32_t groupId, std::uint32_t severity,
                    const utl::TimeDate& time);

    // "<local time>, <SEVERITY>, <group>, <text>" and CR LF.
    std::ostream& Stream(std::ostream& out) const;

    const char* mGroupName;
    std::string mText;
    std::uint32_t mGroupId;
    std::uint32_t mSeverity;
    utl::TimeDate mTime;
};

using TraceMessage = utl::RefCountPtr<TraceMessageRep>;

// "ERROR", "WARNING", "INFO" for 1 to 3, "UNKNOWN" for anything else.
const char* SeverityWord(std::uint32_t severity);

} // namespace cj::tracesys
