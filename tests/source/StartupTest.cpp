// The program's own start and end, run as a child process in a fresh data
// folder. Under the sanitizers a leak or a stale framework call at the end
// fails the child.

#include "tests/TraceSys/ChildRun.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupTest, TheProgramStartsAndCleansUpTheFramework)
{
    tracetest::TempDataHome home;
    const tracetest::ChildResult result = tracetest::RunChild(VELMORA_PROGRAM, home.Path(), {});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find("start-up self-tests passed"), std::string::npos) << result.output;
}

} // namespace
