// The trace system's files, written by a child process (TraceSysChild) into a
// temporary data folder: the logs, trace.ini and the sinks.

#include "tests/TraceSys/ChildFilesTest.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <set>
#include <string>
#include <vector>

using namespace tracetest;

namespace {

// Binds the child-process fixture to the TraceSysChild program, so Run sends it the commands
// against the home folder mHome and returns what it prints.
class TraceSysFilesTest : public ChildFilesTest {
protected:
    TraceSysFilesTest() : ChildFilesTest(TRACESYS_CHILD) {}
};

} // namespace

TEST_F(TraceSysFilesTest, RoutesMessagesToTheLogs)
{
    // Severity 1 shows as ERROR, 2 as WARNING, 3 as INFO, and both 0 and 4 as UNKNOWN. The trace
    // before set-up, the group made with default 0 and the raw id 4000 reach neither log; bootlog
    // messages go to both files.
    Run({"trace:early:3:before set-up",
         "setup:ab",
         "trace:module:3:hello",
         "trace:bootlog:1:boot up",
         "group:quiet:0",
         "trace:quiet:2:hidden",
         "trace:ks.fixlib.cloud:2:cloud",
         "traceid:4000:3:no such group",
         "trace:module:0:zero",
         "trace:module:4:four",
         "trace:module:3:a: colon, and comma"});

    EXPECT_EQ(LogLines(kAppLog),
              (Lines{"INFO, module, hello",
                     "ERROR, bootlog, boot up",
                     "WARNING, ks.fixlib.cloud, cloud",
                     "UNKNOWN, module, zero",
                     "UNKNOWN, module, four",
                     "INFO, module, a: colon, and comma"}));
    EXPECT_EQ(LogLines(kBootLog), (Lines{"ERROR, bootlog, boot up"}));
}

TEST_F(TraceSysFilesTest, LogSwitchesDecideWhichFilesExist)
{
    struct Case {
        const char* name;
        const char* setup;
        bool appLog;
        bool bootLog;
    };
    const Case kCases[] = {
        {"both", "setup:ab", true, true},
        {"application log only", "setup:a", true, false},
        {"boot log only", "setup:b", false, true},
        {"neither", "setup:-", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh data home per case, so files left by one case can't satisfy the next; RunChild
        // is called directly since the fixture's home serves the whole test.
        TempDataHome home;
        EXPECT_EQ(RunChild(TRACESYS_CHILD, home.Path(), {c.setup, "trace:bootlog:1:boot", "trace:module:3:m"})
                      .exitCode,
                  0);
        EXPECT_EQ(home.Exists(kAppLog), c.appLog);
        EXPECT_EQ(home.Exists(kBootLog), c.bootLog);
    }
}

TEST_F(TraceSysFilesTest, BootlogWithItsOwnBitOffReachesOnlyTheBootLog)
{
    // Clearing bootlog's own bit in trace.ini keeps its messages out of the application log, yet
    // the boot log still gets them.
    mHome.Write(kTraceIni, "[tracegroups]\nbootlog = false\nmodule = true\n");
    Run({"group:bootlog:1", "setup:ab", "flag:bootlog", "trace:bootlog:2:boot only", "trace:module:3:app"});
    EXPECT_EQ(LogLines(kBootLog), (Lines{"WARNING, bootlog, boot only"}));
    EXPECT_EQ(LogLines(kAppLog), (Lines{"INFO, module, app"}));
}

TEST_F(TraceSysFilesTest, EachRunEmptiesALogAtItsFirstMessage)
{
    Run({"setup:ab", "trace:module:3:first run", "trace:bootlog:3:first boot"});
    // A log is emptied at the first message of a run, not at set-up: the second run sends nothing
    // to bootlog, so the boot log keeps the first run's line, and the third run, with no message
    // at all, leaves the application log as it was.
    Run({"setup:ab", "trace:module:3:second run"});
    EXPECT_EQ(LogLines(kAppLog), (Lines{"INFO, module, second run"}));
    EXPECT_EQ(LogLines(kBootLog), (Lines{"INFO, bootlog, first boot"}));

    Run({"setup:ab"});
    EXPECT_EQ(LogLines(kAppLog), (Lines{"INFO, module, second run"}));
}

TEST_F(TraceSysFilesTest, FirstRunWritesTraceIniWithImplicitAncestorsOff)
{
    // Names are written sorted, one per CR LF line, with a blank line at the end. The ancestors ks
    // and ks.fixlib, made only implicitly, are written false, as is zz, made with default 0.
    Run({"group:ks.fixlib.cloud:1", "group:module:1", "group:zz:0", "setup:ab"});
    EXPECT_EQ(mHome.Read(kTraceIni),
              "[tracegroups]\r\nks = false\r\nks.fixlib = false\r\nks.fixlib.cloud = true\r\n"
              "module = true\r\nzz = false\r\n\r\n");

    std::set<std::string> entries;
    // Only trace.ini appears: no log file is made while nothing is traced.
    for (const auto& entry : boost::filesystem::directory_iterator(mHome.AppPath("")))
        entries.insert(entry.path().filename().string());
    EXPECT_EQ(entries, (std::set<std::string>{"trace.ini"}));
}

TEST_F(TraceSysFilesTest, TraceIniSetsOwnBitsAndAddsUnknownGroups)
{
    mHome.Write(kTraceIni,
                "# switches\r\n[tracegroups]\r\nks = true\r\nks.fixlib = true\r\n"
                "module = True\r\napp = 1\r\nnew.group = true\r\n");
    // When an ancestor's bit is off, the group reads 0 even with its own bit on: new.group is true
    // in the file, but its added ancestor new is false. Only the lower-case word true turns a bit
    // on, so module = True and app = 1 leave those groups off. The rewrite drops the comment line
    // and sorts the names.
    const std::string output = Run({"group:ks.fixlib.cloud:1",
                                    "group:module:1",
                                    "group:app:1",
                                    "setup:a",
                                    "flag:ks.fixlib.cloud",
                                    "flag:module",
                                    "flag:app",
                                    "flag:new.group"});

    EXPECT_EQ(output, "ks.fixlib.cloud=1\nmodule=0\napp=0\nnew.group=0\n");
    EXPECT_EQ(mHome.Read(kTraceIni),
              "[tracegroups]\r\napp = false\r\nks = true\r\nks.fixlib = true\r\n"
              "ks.fixlib.cloud = true\r\nmodule = false\r\nnew = false\r\nnew.group = true\r\n\r\n");
}

TEST_F(TraceSysFilesTest, TraceIniWithoutTheSectionLeavesEveryGroupOn)
{
    mHome.Write(kTraceIni, "[other]\nmodule = false\n");
    // Without the [tracegroups] section every group reads on, even the implicit ancestor a, yet
    // the rewritten file still records a as false.
    EXPECT_EQ(Run({"group:a.b:1", "setup:a", "flag:a", "flag:a.b"}), "a=1\na.b=1\n");
    EXPECT_EQ(mHome.Read(kTraceIni), "[tracegroups]\r\na = false\r\na.b = true\r\n\r\n");
}

TEST_F(TraceSysFilesTest, WithoutTraceIniAncestorsSwitchTheirGroupsOff)
{
    // With no trace.ini the implicit ancestor a is off, and that switches a.b off too.
    EXPECT_EQ(Run({"group:a.b:1", "setup:a", "flag:a", "flag:a.b"}), "a=0\na.b=0\n");
}

TEST_F(TraceSysFilesTest, UnreadableTraceIniIsTreatedAsMissing)
{
    struct Case {
        const char* name;
        const char* text;
    };
    const Case kCases[] = {
        {"header without bracket", "[tracegroups]\nmodule = false\n[broken\n"},
        {"line without equals", "[tracegroups]\nmodule = false\nmodule false\n"},
        {"binary junk", "\x01\x02\xff\xfe\n\x00\x7f"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDataHome home;
        home.Write(kTraceIni, c.text);
        // Each malformed text gives the same result as no file: module keeps its default, and the
        // file is rewritten from the groups alone.
        const auto result =
            RunChild(TRACESYS_CHILD, home.Path(), {"group:module:1", "setup:a", "flag:module"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.output, "module=1\n");
        EXPECT_EQ(home.Read(kTraceIni), "[tracegroups]\r\nmodule = true\r\n\r\n");
    }
}

TEST_F(TraceSysFilesTest, KeyBeforeAnySectionIsIgnored)
{
    mHome.Write(kTraceIni, "module = false\n[tracegroups]\nother = true\n");
    // module = false comes before the section, so module keeps its default of on.
    EXPECT_EQ(Run({"group:module:1", "setup:a", "flag:module", "flag:other"}), "module=1\nother=1\n");
    EXPECT_EQ(mHome.Read(kTraceIni), "[tracegroups]\r\nmodule = true\r\nother = true\r\n\r\n");
}

TEST_F(TraceSysFilesTest, OversizedTraceIniFillsTheGroupTableAndNoMore)
{
    std::string text = "[tracegroups]\n";
    for (int i = 0; i < 9000; ++i)
        text += "g" + std::to_string(i) + " = true\n";
    text += std::string(20000, '.') + " = true\n";
    mHome.Write(kTraceIni, text);

    // The file's entries fill the group table, so module, made before set-up, still traces, while
    // late, made afterwards, reads 0 and its message is dropped.
    const std::string output = Run({"group:module:1",
                                    "setup:a",
                                    "flag:module",
                                    "flag:late",
                                    "trace:module:3:still tracing",
                                    "trace:late:3:refused"});

    EXPECT_EQ(output, "module=1\nlate=0\n");
    EXPECT_EQ(LogLines(kAppLog), (Lines{"INFO, module, still tracing"}));
    const Lines written = SplitCrLf(mHome.Read(kTraceIni));
    // 8192 entries, plus the section line and the closing blank line.
    ASSERT_EQ(written.size(), 8192u + 2);
    EXPECT_EQ(written[0], "[tracegroups]");
    EXPECT_EQ(written.back(), "");
}

TEST_F(TraceSysFilesTest, FiltersRouteToSinks)
{
    // route:module:extra sends only module to extra.txt. allpass:all sends every message, the
    // unknown id included under the name GroupError. The callback gets only module's message, and
    // the application log never shows the raw id.
    const std::string output = Run({"setup:a",
                                    "route:module:extra",
                                    "allpass:all",
                                    "callback:module",
                                    "trace:module:3:hi",
                                    "trace:other:2:yo",
                                    "traceid:4000:1:lost"});

    EXPECT_EQ(output, "cb 0 3 hi\n");
    const std::string extra = mHome.Read("Logs/extra.txt");
    EXPECT_EQ(WithoutTime(extra), "INFO, module, hi\r\n\n");
    // Each sink line ends with CR LF and one further LF.
    const Lines all = SplitCrLf(mHome.Read("Logs/all.txt"));
    // Four pieces: the three lines, each with the LF it leaves at the front of the next piece, and
    // the last LF on its own.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(WithoutTime(all[0]), "INFO, module, hi");
    EXPECT_EQ(all[1].substr(0, 1), "\n");
    EXPECT_EQ(WithoutTime(all[1].substr(1)), "WARNING, other, yo");
    EXPECT_EQ(WithoutTime(all[2].substr(1)), "ERROR, GroupError, lost");
    EXPECT_EQ(all[3], "\n");
    EXPECT_EQ(LogLines(kAppLog), (Lines{"INFO, module, hi", "WARNING, other, yo"}));
}

TEST_F(TraceSysFilesTest, FourThreadsWriteWholeLines)
{
    // 40000 lines with none torn or merged; within each group t0 to t3 the numbers rise by one,
    // though the threads interleave. line[7] is the digit after "INFO, t".
    Run({"setup:a", "threads:4:10000"});
    const Lines lines = LogLines(kAppLog);
    ASSERT_EQ(lines.size(), 40000u);
    int next[4] = {0, 0, 0, 0};
    for (const std::string& line : lines) {
        ASSERT_EQ(line.compare(0, 7, "INFO, t"), 0) << line;
        const int thread = line[7] - '0';
        ASSERT_TRUE(thread >= 0 && thread < 4) << line;
        ASSERT_EQ(line.substr(8), ", message " + std::to_string(next[thread]++));
    }
}

TEST_F(TraceSysFilesTest, LongAndDeepTraceIniNamesAreIgnored)
{
    std::string deep = "p";
    for (int i = 1; i < 8180; ++i)
        deep += ".p";
    // The deep name has 8180 parts ("p" and then ".p" 8179 times) and the other has 300
    // characters; both are skipped and counted in one boot-log warning. ok.a.b is true, but its
    // added ancestors ok and ok.a are false, so it reads 0. bootlog appears in the rewritten file
    // after carrying that warning.
    mHome.Write(kTraceIni,
                "[tracegroups]\nmodule = false\n" + deep + " = true\n" + std::string(300, 'x')
                    + " = true\nok.a.b = true\n");

    EXPECT_EQ(Run({"group:module:1", "setup:ab", "flag:module", "flag:ok.a.b"}), "module=0\nok.a.b=0\n");
    EXPECT_EQ(LogLines(kBootLog),
              (Lines{"WARNING, bootlog, trace.ini: 2 group names too long or too deep ignored"}));
    EXPECT_EQ(mHome.Read(kTraceIni),
              "[tracegroups]\r\nbootlog = true\r\nmodule = false\r\nok = false\r\nok.a = false\r\n"
              "ok.a.b = true\r\n\r\n");
}
