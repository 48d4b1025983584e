// The program's start as a child process: crash reporting that cannot start is
// written to the boot log and the program runs on; the framework starts and is
// cleaned up with the program.

#include "tests/TraceSys/ChildFilesTest.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

namespace {

using tracetest::kBootLog;
using tracetest::Lines;

class StartupTest : public tracetest::ChildFilesTest {
protected:
    StartupTest() : ChildFilesTest(VELMORA_EXE) {}
};

TEST_F(StartupTest, CrashReportingStartsQuietly)
{
    Run({});
    EXPECT_EQ(LogLines(kBootLog), Lines{});
    EXPECT_TRUE(boost::filesystem::is_directory(mHome.AppPath(".sentry-native/reports")));
}

TEST_F(StartupTest, ARefusedCrashClientIsWrittenToTheBootLog)
{
    // A file where the report folder belongs.
    mHome.Write(".sentry-native", "not a folder");
    Run({});
    EXPECT_EQ(LogLines(kBootLog),
              (Lines{"ERROR, bootlog, Sentry initialization failed. Error message: "
                     "sentry-native library initialization failed"}));
}

TEST_F(StartupTest, WithTheBootLogSwitchedOffARefusalLeavesNoTrace)
{
    mHome.Write(".sentry-native", "not a folder");
    mHome.Write("trace.ini", "[tracegroups]\r\nbootlog = false\r\n");
    Run({});
    EXPECT_FALSE(mHome.Exists(kBootLog));
    EXPECT_EQ(LogLines(tracetest::kAppLog), Lines{});
}

// Under the sanitizers a leak or a late call into the cleaned-up framework fails the child.
TEST_F(StartupTest, TheFrameworkStartsAndIsCleanedUpWithTheProgram)
{
    EXPECT_NE(Run({}).find("start-up self-tests passed"), std::string::npos);
}

} // namespace
