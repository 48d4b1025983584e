/*
 * Builds a message record and writes it as one text line, naming its severity by number.
 */
#include "TraceSys/TraceMessage.h"

#include <iterator>
#include <ostream>

namespace cj::tracesys {

namespace {
const char* const kSeverityWords[] = {"UNKNOWN", "ERROR", "WARNING", "INFO"};
}

const char* SeverityWord(std::uint32_t severity)
{
    // Index 0 is "UNKNOWN", so 0 and any value from 4 up, such as 7, give it.
    return severity < std::size(kSeverityWords) ? kSeverityWords[severity] : kSeverityWords[0];
}

TraceMessageRep::TraceMessageRep(const char* groupName, const char* text, std::uint32_t groupId,
                                 std::uint32_t severity, const utl::TimeDate& time)
    : mGroupName(groupName), mText(text), mGroupId(groupId), mSeverity(severity), mTime(time)
{
}

std::ostream& TraceMessageRep::Stream(std::ostream& out) const
{
    // Fields are separated by ", " and the line ends in CR LF.
    return out << mTime.AsIsoString(true, 2) << ", " << SeverityWord(mSeverity) << ", " << mGroupName << ", "
               << mText << "\r\n";
}

} // namespace cj::tracesys
