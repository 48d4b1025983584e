#pragma once

// Base of the tests that run a trace child program against a fresh data folder
// and read the files it leaves there.

#include "tests/TraceSys/ChildRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tracetest {

inline const char kAppLog[] = "Logs/AppLog.txt";
inline const char kBootLog[] = "Logs/BootLog.txt";
inline const char kTraceIni[] = "trace.ini";

using Lines = std::vector<std::string>;

class ChildFilesTest : public ::testing::Test {
protected:
    explicit ChildFilesTest(std::string program) : mProgram(std::move(program)) {}

    // Runs the child in this test's folder; returns what it printed.
    std::string Run(const std::vector<std::string>& args)
    {
        const ChildResult result = RunChild(mProgram, mHome.Path(), args);
        EXPECT_EQ(result.exitCode, 0);
        return result.output;
    }

    // The lines of a log without their times; a line without a valid time shows
    // as such. A log must end in CR LF.
    Lines LogLines(const std::string& relative) const
    {
        const std::string text = mHome.Read(relative);
        EXPECT_TRUE(text.empty() || (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0));
        Lines lines;
        for (const std::string& line : SplitCrLf(text))
            lines.push_back(WithoutTime(line));
        return lines;
    }

    std::string mProgram;
    TempDataHome mHome;
};

} // namespace tracetest
