/*
 * Tests TraceMessageRep::Stream, which writes the time, severity label, group and text, separated
 * by commas and ending in CR LF.
 */
#include "TraceSys/TraceMessage.h"

#include <gtest/gtest.h>

#include <sstream>

using cj::tracesys::TraceMessageRep;

TEST(TraceMessageTest, StreamsTheLogLine)
{
    struct Case {
        const char* name;
        std::uint32_t severity;
        const char* want;
    };
    // Severities 1, 2 and 3 map to ERROR, WARNING and INFO; 0 and 4 show that other values print
    // UNKNOWN.
    const Case kCases[] = {
        {"error", 1, "2024-03-05 09:03:07.00, ERROR, module, text\r\n"},
        {"warning", 2, "2024-03-05 09:03:07.00, WARNING, module, text\r\n"},
        {"info", 3, "2024-03-05 09:03:07.00, INFO, module, text\r\n"},
        {"zero", 0, "2024-03-05 09:03:07.00, UNKNOWN, module, text\r\n"},
        {"four", 4, "2024-03-05 09:03:07.00, UNKNOWN, module, text\r\n"},
    };
    // TimeDate takes month, day, year, hour, minute and seconds, in that order, as the expected
    // lines show.
    const utl::TimeDate time(3, 5, 2024, 9, 3, 7.0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const TraceMessageRep message("module", "text", 5, c.severity, time);
        std::ostringstream line;
        message.Stream(line);
        EXPECT_EQ(line.str(), c.want);
    }
}

TEST(TraceMessageTest, AddsTheOffsetToTheTime)
{
    // The last argument is an offset in seconds added to the time, so one second after the last
    // second of a year prints midnight of the next year.
    const TraceMessageRep message("g", "", 0, 3, utl::TimeDate(12, 31, 2023, 23, 59, 59.0, 1.0));
    std::ostringstream line;
    message.Stream(line);
    EXPECT_EQ(line.str(), "2024-01-01 00:00:00.00, INFO, g, \r\n");
}
