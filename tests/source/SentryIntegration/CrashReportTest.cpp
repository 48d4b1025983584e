// Crashing children: each fatal signal leaves exactly one complete report in the
// data folder, and the child still dies by that signal.

#include "tests/TraceSys/ChildRun.h"
#include "tests/source/SentryIntegration/CrashTestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The sanitizers' own handlers stand aside, so the program's handler runs.
const std::vector<std::string> kChildEnvironment = {
    "ASAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigfpe=0:handle_sigbus=0:handle_sigill=0:detect_leaks="
    "0",
};

// Gives each test its own data home, holding an application log, a trace settings file and a
// config that names the machine. No boot log is written, so reports must list it as missing.
class CrashReportTest : public ::testing::Test {
protected:
    CrashReportTest()
    {
        // The report's copy must match this file byte for byte.
        mHome.Write("Logs/AppLog.txt", "2024-03-05 09:03:07.00, INFO, module, hello\r\n");
        mHome.Write("trace.ini", "[tracegroups]\r\nmodule = true\r\n");
        // The machine id written here becomes the report's user id, "machine-7".
        WriteConfig("[General]\nMachineId=machine-7\n");
    }

    tracetest::ChildResult RunCrashChild(const std::string& how)
    {
        // The sanitizer options keep the sanitizers' handlers from taking the signals first.
        // XDG_CONFIG_HOME points the child at the config that WriteConfig writes.
        std::vector<std::string> environment = kChildEnvironment;
        environment.push_back("XDG_CONFIG_HOME=" + mHome.Path() + "config");
        return tracetest::RunChild(CRASH_CHILD, mHome.Path(), {how}, environment);
    }

    std::string ReportsDir() const { return mHome.AppPath(".sentry-native/reports"); }

    void WriteConfig(const std::string& text)
    {
        // The folders are created first, since the ofstream on the next line does not create them.
        // The path matches the organization and application names that CrashChild sets.
        boost::filesystem::create_directories(mHome.Path() + "config/TolmiraGroup");
        std::ofstream(mHome.Path() + "config/TolmiraGroup/Velmora.conf") << text;
    }

    tracetest::TempDataHome mHome;
};

TEST_F(CrashReportTest, EachFatalSignalLeavesOneReportAndKillsTheChild)
{
    struct Case {
        const char* how;
        int signal;
        const char* line;
    };
    const Case kCases[] = {
        {"null-write", SIGSEGV, "signal: 11 SIGSEGV"},
        {"abort", SIGABRT, "signal: 6 SIGABRT"},
        {"stack-overflow", SIGSEGV, "signal: 11 SIGSEGV"},
        {"uncaught-exception", SIGABRT, "signal: 6 SIGABRT"},
        {"raise-bus", SIGBUS, "signal: 7 SIGBUS"},
        {"raise-ill", SIGILL, "signal: 4 SIGILL"},
        {"raise-fpe", SIGFPE, "signal: 8 SIGFPE"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.how);
        // The reports folder is cleared before each case, so the single report counted below is
        // this case's own.
        boost::filesystem::remove_all(mHome.AppPath(".sentry-native"));
        // A death by signal is expected as 128 plus its number: 139 for SIGSEGV's 11.
        EXPECT_EQ(RunCrashChild(c.how).exitCode, 128 + c.signal);

        const Lines names = crashtest::ReportNames(ReportsDir());
        ASSERT_EQ(names.size(), 1u);
        const std::string report = ReportsDir() + "/" + names[0];
        const Lines lines = crashtest::SplitLines(crashtest::ReadFile(report + "/report.txt"));
        // Only these opening lines are compared, since the backtrace that follows them varies from
        // run to run.
        const Lines head = {
            c.line,
            R"(release: "0.1.0.428")",
            R"(environment: "public")",
            R"(tag: "build.type" = "release")",
            R"(tag: "product" = "Velmora")",
            R"(tag: "build.number" = "428")",
            R"(user: {"ip_address": null, "id": "machine-7", "email": "", "username": ""})",
            R"(breadcrumb: {"type": "debug", "message": "opened fixture", "level": "info", "category": "ui"})",
            "attachment: AppLog.txt copied",
            "attachment: BootLog.txt missing",
            "attachment: trace.ini copied",
            "backtrace:",
        };
        // There must be at least one line past the head, which means the backtrace is not empty.
        ASSERT_GT(lines.size(), head.size());
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(head.size())), head);
        EXPECT_EQ(crashtest::ReadFile(report + "/AppLog.txt"), mHome.Read("Logs/AppLog.txt"));
        EXPECT_EQ(crashtest::ReadFile(report + "/trace.ini"), mHome.Read("trace.ini"));
        // A missing attachment is listed in the report but not written.
        EXPECT_FALSE(boost::filesystem::exists(report + "/BootLog.txt"));
    }
}

TEST_F(CrashReportTest, AStackOverflowReportNamesTheRecursion)
{
    EXPECT_EQ(RunCrashChild("stack-overflow").exitCode, 128 + SIGSEGV);
    const Lines names = crashtest::ReportNames(ReportsDir());
    ASSERT_EQ(names.size(), 1u);
    const std::string text = crashtest::ReadFile(ReportsDir() + "/" + names[0] + "/report.txt");
    // Works only because CrashChild exports CrashChildRecurse, so the backtrace can name it; the
    // whole report is printed on failure.
    EXPECT_NE(text.find("(CrashChildRecurse+"), std::string::npos) << text;
}

TEST_F(CrashReportTest, ACleanRunLeavesNoReport)
{
    EXPECT_EQ(RunCrashChild("clean").exitCode, 0);
    // Crash reporting creates the reports folder on start even when no report is written.
    EXPECT_TRUE(boost::filesystem::is_directory(ReportsDir()));
    EXPECT_EQ(crashtest::ReportNames(ReportsDir()), Lines{});
}

} // namespace
