// The front end as the application uses it, in a child process (SysTraceChild)
// with a temporary data folder.

#include "tests/TraceSys/ChildFilesTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace tracetest;

namespace {

// Fixture that runs SYSTRACE_CHILD through the ChildFilesTest helpers; each test sends the child a
// list of command strings and then inspects the files the child left in the temporary data home.
class SysTraceFilesTest : public ChildFilesTest {
protected:
    SysTraceFilesTest() : ChildFilesTest(SYSTRACE_CHILD) {}
};

} // namespace

TEST_F(SysTraceFilesTest, StartUpNamesTheFoldersAndRoutesTheLogs)
{
    // Messages use msg:group:level:text, and the expectations map level 1 to ERROR, 2 to WARNING
    // and 3 to INFO. The message sent before start and the instance message must leave no line,
    // and the child adds a closing "traced at exit" line of its own.
    Run({"msg:module:3:before start",
         "start",
         "msg:module:3:hello",
         "msg:bootlog:1:boot failed",
         "instance:module:instance messages go nowhere",
         "msg:ks.fixlib.cloud:2:cloud"});

    EXPECT_EQ(LogLines(kAppLog),
              (Lines{"INFO, module, hello",
                     "ERROR, bootlog, boot failed",
                     "WARNING, ks.fixlib.cloud, cloud",
                     "INFO, module, traced at exit"}));
    // Only the bootlog group's message reaches the boot log, while the application log keeps it as
    // well.
    EXPECT_EQ(LogLines(kBootLog), (Lines{"ERROR, bootlog, boot failed"}));
}

TEST_F(SysTraceFilesTest, LogSwitchesDecideWhichLogsAppear)
{
    struct Case {
        const char* name;
        const char* start;
        bool appLog;
        bool bootLog;
    };
    // The letters after start pick the logs: a for the application log, b for the boot log, - for
    // neither.
    const Case kCases[] = {
        {"both", "start:ab", true, true},
        {"application log only", "start:a", true, false},
        {"boot log only", "start:b", false, true},
        {"neither", "start:-", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDataHome home;
        // The child must exit with 0 even when both logs are switched off.
        EXPECT_EQ(RunChild(SYSTRACE_CHILD, home.Path(), {c.start, "msg:bootlog:1:boot"}).exitCode, 0);
        EXPECT_EQ(home.Exists(kAppLog), c.appLog);
        EXPECT_EQ(home.Exists(kBootLog), c.bootLog);
    }
}

TEST_F(SysTraceFilesTest, RootLogPathMovesEveryFile)
{
    const std::string root = mHome.Path() + "elsewhere/";
    Run({"root:" + root, "start", "msg:module:3:moved"});

    // Once a root is given, neither the log nor trace ini may remain in the default place.
    EXPECT_FALSE(mHome.Exists(kAppLog));
    EXPECT_FALSE(mHome.Exists(kTraceIni));
    // Binary mode keeps the CRLF line ends intact for SplitCrLf.
    std::ifstream log(root + "TolmiraGroup/Velmora/" + kAppLog, std::ios::binary);
    std::ostringstream text;
    text << log.rdbuf();
    const Lines lines = SplitCrLf(text.str());
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(WithoutTime(lines[0]), "INFO, module, moved");
    EXPECT_TRUE(std::ifstream(root + "TolmiraGroup/Velmora/" + kTraceIni).good());
}

TEST_F(SysTraceFilesTest, FirstRunWritesEveryStaticGroupToTraceIni)
{
    Run({"start"});
    // A first run writes every static group as true, one per CRLF line, in byte order so the
    // uppercase Global comes before the lowercase names, and a blank line closes the section.
    EXPECT_EQ(mHome.Read(kTraceIni),
              "[tracegroups]\r\nGlobal = true\r\napp = true\r\nbootlog = true\r\ncaflib = true\r\n"
              "module = true\r\nnetlib = true\r\nsyslib = true\r\nutillib = true\r\n\r\n");
}

TEST_F(SysTraceFilesTest, TraceIniSwitchesGroupsOff)
{
    // This file uses bare LF line ends, which must still be read. The ks = false entry switches
    // off the child group ks.fixlib through its parent.
    mHome.Write(kTraceIni, "[tracegroups]\nmodule = false\nGlobal = false\nks = false\n");
    const std::string output = Run({"child:ks:fixlib",
                                    "enabled:ks.fixlib",
                                    "start",
                                    "enabled:module",
                                    "enabled:ks.fixlib",
                                    "msg:module:3:silent",
                                    "printf:silent too",
                                    "msg:app:3:heard"});
    // Trace of the output: ks.fixlib reads 1 before start because the file is applied at start,
    // then module and ks.fixlib both read 0 afterwards.
    EXPECT_EQ(output, "ks.fixlib=1\nmodule=0\nks.fixlib=0\n");
    // With module and Global off, the module message, the printf line and the exit line are all
    // dropped; app has no entry and keeps logging.
    EXPECT_EQ(LogLines(kAppLog), (Lines{"INFO, app, heard"}));
}

TEST_F(SysTraceFilesTest, AncestorsSwitchedOnInTraceIniEnableTheirGroups)
{
    mHome.Write(kTraceIni, "[tracegroups]\nks = true\nks.fixlib = true\n");
    // The group is first named by a message sent before start; with both its ancestors true in the
    // file it reads as enabled afterwards.
    EXPECT_EQ(Run({"msg:ks.fixlib.cloud:3:x", "start", "enabled:ks.fixlib.cloud"}), "ks.fixlib.cloud=1\n");
}

TEST_F(SysTraceFilesTest, EnableSetsTheOwnSwitchForTheNextRun)
{
    // Switching module off acts at once: the message and the exit line are both missing, so the
    // log is empty.
    Run({"start", "enable:module:0", "msg:module:3:still effective this run"});
    EXPECT_EQ(LogLines(kAppLog), Lines{});
    Run({"start", "enabled:module"});
    // After the second run the ini holds the saved switch as module = false.
    EXPECT_NE(mHome.Read(kTraceIni).find("module = false\r\n"), std::string::npos);
}

TEST_F(SysTraceFilesTest, LongTextsAreCutTo4095Characters)
{
    struct Case {
        const char* name;
        int length;
        std::size_t kept;
    };
    // 4095 characters fit exactly, while 4096 and 5000 are both cut to 4095; 10 stays 10.
    const Case kCases[] = {
        {"fits", 4095, 4095}, {"one too many", 4096, 4095}, {"long", 5000, 4095}, {"short", 10, 10}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDataHome home;
        // long:module:N sends a text of N x characters at INFO; a fresh home per case leaves that
        // line first in the log.
        RunChild(SYSTRACE_CHILD, home.Path(), {"start", "long:module:" + std::to_string(c.length)});
        const Lines lines = SplitCrLf(home.Read(kAppLog));
        ASSERT_GE(lines.size(), 1u);
        EXPECT_EQ(WithoutTime(lines[0]), "INFO, module, " + std::string(c.kept, 'x'));
    }
}

TEST_F(SysTraceFilesTest, PrintfTracesToGlobal)
{
    Run({"start", "printf:value 42"});
    EXPECT_EQ(LogLines(kAppLog), (Lines{"INFO, Global, value 42", "INFO, module, traced at exit"}));
}

TEST_F(SysTraceFilesTest, NumbersIgnoreTheApplicationsLocale)
{
    const auto result =
        RunChild(SYSTRACE_CHILD, mHome.Path(), {"locale:de_DE.UTF-8", "start", "numbers:fresh"});
    // Exit code 3 is the child's signal that the locale could not be set.
    if (result.exitCode == 3)
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    // The numbers must appear as 1234567 and 1234.5, with no grouping dots and a decimal point
    // rather than a comma.
    EXPECT_EQ(LogLines(kAppLog),
              (Lines{"INFO, fresh, 1234567 1234.5", "INFO, Global, 1234.5", "INFO, module, traced at exit"}));
}

TEST_F(SysTraceFilesTest, FourThreadsWriteWholeLines)
{
    struct Case {
        const char* name;
        const char* mode;
    };
    // Each mode runs four threads writing ten thousand lines each, either to their own groups or
    // to one shared group.
    for (const Case& c : {Case{"own groups", "own"}, Case{"one shared group", "shared"}}) {
        SCOPED_TRACE(c.name);
        TempDataHome home;
        const auto result =
            RunChild(SYSTRACE_CHILD, home.Path(), {"start", std::string("threads:4:10000:") + c.mode});
        ASSERT_EQ(result.exitCode, 0);
        Lines lines = SplitCrLf(home.Read(kAppLog));
        // 4 threads times 10000 messages gives 40000 lines, plus the exit line.
        ASSERT_EQ(lines.size(), 40001u);
        EXPECT_EQ(WithoutTime(lines.back()), "INFO, module, traced at exit");
        lines.pop_back();
        // One counter per thread: each thread's lines must arrive whole and in that thread's
        // order, though the threads may interleave.
        int next[4] = {0, 0, 0, 0};
        for (const std::string& line : lines) {
            const std::string rest = WithoutTime(line);
            // Every line ends with ", tN message K"; rfind finds the last ", t", so N is the digit
            // at t + 3 and the rest from t + 4 must be " message K".
            const auto t = rest.rfind(", t");
            ASSERT_NE(t, std::string::npos) << line;
            const int thread = rest[t + 3] - '0';
            ASSERT_TRUE(thread >= 0 && thread < 4) << line;
            ASSERT_EQ(rest.substr(t + 4), " message " + std::to_string(next[thread]++));
        }
    }
}
