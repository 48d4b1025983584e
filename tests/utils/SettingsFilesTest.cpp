// The settings store as a program uses it: each case runs scripted child
// processes (one per run of the program) against a fresh settings folder, and
// checks what they printed (values, callbacks and warnings, in order) and the
// settings file they left.

#include "tests/TraceSys/ChildCommand.h"
#include "tests/TraceSys/ChildRun.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Text AppLog returns when no log file exists, so callers always get a string to search instead of
// a failed read.
constexpr char kNone[] = "(none)";

using Commands = std::vector<std::string>;
using Lines = std::vector<std::string>;

// Gives each case its own temporary home with a config folder inside it. Every Run points the
// child's XDG_CONFIG_HOME at that folder, so the settings file one run leaves is the one the next
// Run of the same object starts from, and the one Ini reads. A new object therefore starts from a
// fresh folder.
class SettingsFiles {
public:
    // One run of the program; returns its lines.
    Lines Run(const Commands& commands)
    {
        // The child runs with the temporary home's path and the command list in order; the
        // XDG_CONFIG_HOME entry makes it keep its settings under ConfigHome(), where Ini looks for
        // them.
        const tracetest::ChildResult result =
            tracetest::RunChild(SETTINGS_CHILD, mHome.Path(), commands, {"XDG_CONFIG_HOME=" + ConfigHome()});
        // A non-zero exit is recorded as a failure, but the output is still split and returned, so
        // the caller's line comparison also reports what the child managed to print.
        EXPECT_EQ(result.exitCode, 0);
        Lines lines;
        std::istringstream stream(result.output);
        // getline drops each newline and adds no empty last entry after a final newline. Output
        // with no text gives an empty list, which is what cases expecting {} compare against.
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }

    // The settings file as an outside edit leaves it.
    void WriteIni(const std::string& text) const { mHome.Write("../../config/TolmiraGroup/Velmora.conf", text); }

    // Contents of the log under the temporary home, read only when the file exists; otherwise
    // kNone.
    std::string AppLog() const
    {
        return mHome.Exists("Logs/AppLog.txt") ? mHome.Read("Logs/AppLog.txt") : std::string(kNone);
    }

    // The settings file, or "(none)".
    std::string Ini() const
    {
        // Opened in binary so the text compares byte for byte with the expected file, newlines
        // included.
        std::ifstream in(ConfigHome() + "TolmiraGroup/Velmora.conf", std::ios::binary);
        // A run that never saved a value leaves no file; returning the same text as kNoFile lets
        // such cases compare equal.
        if (!in)
            return "(none)";
        std::ostringstream text;
        // Copies the whole stream buffer, so an empty file gives an empty string, which differs
        // from the text for a missing one.
        text << in.rdbuf();
        return text.str();
    }

private:
    // Run's environment and Ini both build on this folder, so they agree on where the settings
    // file lives.
    std::string ConfigHome() const { return mHome.Path() + "config/"; }

    // One temporary home per SettingsFiles object; all runs of a case share it.
    tracetest::TempDataHome mHome;
};

// Expected Ini() of a case whose runs never save a value; it equals the text Ini returns for a
// missing file.
constexpr char kNoFile[] = "(none)";

// Values an outside edit may leave in the settings file: each numeric key
// takes only a whole number in its range, each boolean key only the usual
// words; anything else reads as the default, with a warning.
TEST(SettingsFilesTest, EditedValuesOutsideTheirKindReadAsTheDefaultWithAWarning)
{
    // One value written by hand into [General]: the type word of the child's get command, the raw
    // stored text, the value the child must print, and the warning expected before that value.
    struct Case {
        const char* key;
        const char* type;
        const char* stored;
        const char* read;
        const char* warning; // null: none
    };
    // Every refused value of this key shares one message, which names the range 0 to 2 and the
    // default 1 that is printed instead.
    constexpr char kIndexWarning[] = "setting FixtureCloudServerIndex is not a whole number from 0 to 2: 1 is used";
    constexpr char kRightsWarning[] =
        "setting LocalAdministratorToolsNoServerRights is not true or false: false is used";
    // Besides words, fractions and the empty text, 4294967296 is 2^32 and 4294967298 is 2^32 + 2,
    // which a cut to 32 bits would turn into 0 and 2, both in range; both still warn. Hex and a
    // second item after a comma are refused too. The boolean words match regardless of case (Yes,
    // FALSE), and a refused value of a key whose default is true, like ProductionFixturesEnabled,
    // reads as true.
    const Case kCases[] = {
        {"FixtureCloudServerIndex", "int", "2", "2", nullptr},
        {"FixtureCloudServerIndex", "int", "0", "0", nullptr},
        {"FixtureCloudServerIndex", "int", "Dev", "1", kIndexWarning},
        {"FixtureCloudServerIndex", "int", "Public", "1", kIndexWarning},
        {"FixtureCloudServerIndex", "int", "", "1", kIndexWarning},
        {"FixtureCloudServerIndex", "int", "1.5", "1", kIndexWarning},
        {"FixtureCloudServerIndex", "int", "4294967296", "1", kIndexWarning},
        {"FixtureCloudServerIndex", "int", "4294967298", "1", kIndexWarning},
        {"FixtureCloudServerIndex", "int", "3", "1", kIndexWarning},
        {"FixtureCloudServerIndex", "int", "-1", "1", kIndexWarning},
        {"FixtureCloudServerIndex", "int", "0x2", "1", kIndexWarning},
        {"FixtureCloudServerIndex", "int", "2, 1", "1", kIndexWarning},
        {"MidiSyncOutOffset", "int", "-250", "-250", nullptr},
        {"MidiSyncOutOffset",
         "int",
         "2147483648",
         "100",
         "setting MidiSyncOutOffset is not a whole number from -2147483648 to 2147483647: 100 is used"},
        {"LocalAdministratorToolsNoServerRights", "bool", "true", "true", nullptr},
        {"LocalAdministratorToolsNoServerRights", "bool", "Yes", "true", nullptr},
        {"LocalAdministratorToolsNoServerRights", "bool", "on", "true", nullptr},
        {"LocalAdministratorToolsNoServerRights", "bool", "1", "true", nullptr},
        {"LocalAdministratorToolsNoServerRights", "bool", "no", "false", nullptr},
        {"LocalAdministratorToolsNoServerRights", "bool", "off", "false", nullptr},
        {"LocalAdministratorToolsNoServerRights", "bool", "FALSE", "false", nullptr},
        {"LocalAdministratorToolsNoServerRights", "bool", "0", "false", nullptr},
        {"LocalAdministratorToolsNoServerRights", "bool", "maybe", "false", kRightsWarning},
        {"LocalAdministratorToolsNoServerRights", "bool", "", "false", kRightsWarning},
        {"LocalAdministratorToolsNoServerRights", "bool", "2", "false", kRightsWarning},
        {"ProductionFixturesEnabled",
         "bool",
         "nein",
         "true",
         "setting ProductionFixturesEnabled is not true or false: true is used"},
    };
    for (const Case& c : kCases) {
        // Names the key and its stored text in any failure, since all cases share this loop.
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        // A fresh object per case, so no value or file carries over from the case before.
        SettingsFiles files;
        // The file holds only this one key, so any warning the run prints can only come from it.
        files.WriteIni(std::string("[General]\n") + c.key + "=" + c.stored + "\n");
        // For example, type int and key FixtureCloudServerIndex give
        // get:int:FixtureCloudServerIndex.
        const std::string read = std::string("get:") + c.type + ":" + c.key;
        Lines expected;
        // The warning is printed before the value that replaces the stored text, so it goes first
        // in the list.
        if (c.warning != nullptr)
            expected.push_back(std::string("warning checkStoredValue: ") + c.warning);
        // Read twice: the value is checked, and warned about, once a run.
        expected.push_back(std::string(c.key) + " = " + c.read);
        expected.push_back(std::string(c.key) + " = " + c.read);
        // Both reads go to the same run, so the expected list holds at most one warning.
        EXPECT_EQ(files.Run({read, read}), expected);
    }
}

// Qt decodes a "@Variant" value through QDataStream, where this one (a list
// of 2^31 - 1 items) threw out of every start: such a value of any type reads
// as the default, with a warning, and a write of another key keeps it.
TEST(SettingsFilesTest, ValuesInQtsBinaryFormReadAsTheDefaultWithAWarning)
{
    // The same text is stored under five keys of four types, so one value covers int, list, bool
    // and text reads alike.
    const std::string binary = "@Variant(\\0\\0\\0\\x9\\x7f\\xff\\xff\\xff)";
    // Four keys go in [General] and one in [mainwindow], in the order the store itself writes
    // them, as the file compared at the end shows.
    const std::string ini = "[General]\nFixtureCloudServerIndex=" + binary
        + "\nIgnoredMIDIDeviceList=" + binary + "\nLocalAdministratorToolsNoServerRights=" + binary
        + "\nMachineId=" + binary + "\n\n[mainwindow]\nisKSFirstTimeOpen=" + binary + "\n";
    struct Case {
        const char* read;
        const char* printed;
    };
    // Each read prints its table default: 1, an empty list, false, empty text and true. The last
    // read passes its own default "given", yet prints the empty text and expects no warning line.
    const Case kCases[] = {
        {"get:int:FixtureCloudServerIndex", "FixtureCloudServerIndex = 1"},
        {"get:list:IgnoredMIDIDeviceList", "IgnoredMIDIDeviceList = []"},
        {"get:bool:LocalAdministratorToolsNoServerRights", "LocalAdministratorToolsNoServerRights = false"},
        {"get:text:MachineId", "MachineId = \"\""},
        {"get:bool:mainwindow/isKSFirstTimeOpen", "mainwindow/isKSFirstTimeOpen = true"},
        {"getd:text:MachineId:given", "MachineId = \"\""},
    };
    SettingsFiles files;
    files.WriteIni(ini);
    Commands commands;
    Lines expected;
    for (const Case& c : kCases) {
        commands.push_back(c.read);
        // The key is field 2 of the command in both forms: get:int:FixtureCloudServerIndex gives
        // FixtureCloudServerIndex, and getd:text:MachineId:given gives MachineId.
        const std::string key = tracetest::SplitCommand(c.read, 4)[2];
        // Index 3 is ':' in a get command and 'd' in a getd one, so only the get reads expect the
        // binary-form warning.
        if (c.read[3] == ':')
            expected.push_back("warning checkStoredValue: setting " + key
                               + " is stored in a binary form that is not read: its default is used");
        expected.push_back(c.printed);
    }
    // A write of a key not yet in the file, after all the reads, makes the child write the file,
    // which must still hold the values it never decoded.
    commands.push_back("set:text:fixtureFilePath:/data");
    EXPECT_EQ(files.Run(commands), expected);
    // Every binary value comes back as it was, and fixtureFilePath lands after MachineId:
    // upper-case names sort before lower-case ones, as in the other cases' files.
    EXPECT_EQ(files.Ini(),
              "[General]\nFixtureCloudServerIndex=" + binary + "\nIgnoredMIDIDeviceList=" + binary
                  + "\nLocalAdministratorToolsNoServerRights=" + binary + "\nMachineId=" + binary
                  + "\nfixtureFilePath=/data\n\n[mainwindow]\nisKSFirstTimeOpen=" + binary + "\n");
}

// Routed, a warning also reaches AppLog.txt, with the trace group "app".
TEST(SettingsFilesTest, RoutedWarningsReachTheApplicationLog)
{
    // The stored index is a word, so its first read warns; the second key read below is outside
    // the table.
    SettingsFiles files;
    files.WriteIni("[General]\nFixtureCloudServerIndex=Dev\n");
    // route comes first, so both warnings that follow are sent to the log as well as printed.
    EXPECT_EQ(files.Run({"route", "get:int:FixtureCloudServerIndex", "get:bool:attributeAutoOffset"}),
              (Lines{"warning checkStoredValue: setting FixtureCloudServerIndex is not a whole number from 0 to 2: 1 is used",
                     "FixtureCloudServerIndex = 1",
                     "warning checkSetting: key not defined: attributeAutoOffset",
                     "attributeAutoOffset = false"}));
    // If the log is missing this holds kNone, where neither search below finds a match.
    const std::string log = files.AppLog();
    // Searched rather than compared, since the log may hold other text around the line; on failure
    // the whole log is shown.
    EXPECT_NE(log.find("Settings: setting FixtureCloudServerIndex is not a whole number from 0 to 2: 1 is used"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Settings: key not defined: attributeAutoOffset"), std::string::npos) << log;
}

// Each case is a series of program runs against one settings folder: each run's printed lines are
// checked in turn, then the file left after the last run.
TEST(SettingsFilesTest, ReadsWritesAndWarnings)
{
    // runs and printed hold one entry per run, paired by index; an empty Lines means that run
    // prints nothing.
    struct Case {
        const char* name;
        std::vector<Commands> runs;
        std::vector<Lines> printed;
        const char* ini;
    };
    // In these expectations, a subscription calls its callback at once, so sub prints before any
    // write. A key outside the table warns on its first read in a run but on every write. A
    // mismatched type warns once per key in a run and converts: /data/lib gives 0 and 2 gives 2. A
    // never-to-save key reads back its set value, yet has reports false and getd returns the
    // caller's default. An int out of range is stored when set but refused, with one warning per
    // key, when the next run reads it.
    const Case kCases[] = {
        {"table default, cached, no warning",
         {{"get:int:FixtureCloudServerIndex", "get:int:FixtureCloudServerIndex"}},
         {{"FixtureCloudServerIndex = 1", "FixtureCloudServerIndex = 1"}},
         kNoFile},
        {"key outside the table warns on its first read only",
         {{"get:bool:attributeAutoOffset", "get:bool:attributeAutoOffset"}},
         {{"warning checkSetting: key not defined: attributeAutoOffset",
           "attributeAutoOffset = false",
           "attributeAutoOffset = false"}},
         kNoFile},
        {"key outside the table warns on every write and is kept",
         {{"set:bool:wheelAutoOffset:true", "set:bool:wheelAutoOffset:true", "get:bool:wheelAutoOffset"},
          {"get:bool:wheelAutoOffset"}},
         {{"warning checkSetting: key not defined: wheelAutoOffset",
           "warning checkSetting: key not defined: wheelAutoOffset",
           "wheelAutoOffset = true"},
          {"warning checkSetting: key not defined: wheelAutoOffset", "wheelAutoOffset = true"}},
         "[General]\nwheelAutoOffset=true\n"},
        {"first write of the default is stored and announced, a repeat does nothing",
         {{"sub:LocalFixturesEnabled:-",
           "get:bool:LocalFixturesEnabled",
           "set:bool:LocalFixturesEnabled:true",
           "set:bool:LocalFixturesEnabled:true"}},
         {{"called - LocalFixturesEnabled", "LocalFixturesEnabled = true", "called - LocalFixturesEnabled"}},
         "[General]\nLocalFixturesEnabled=true\n"},
        {"a key never to save lives in the cache only",
         {{"set:bool:displayMasterTrackVisualizer:true",
           "get:bool:displayMasterTrackVisualizer",
           "has:displayMasterTrackVisualizer",
           "getd:bool:displayMasterTrackVisualizer:false"},
          {"get:bool:displayMasterTrackVisualizer"}},
         {{"displayMasterTrackVisualizer = true",
           "has displayMasterTrackVisualizer = false",
           "displayMasterTrackVisualizer = false"},
          {"displayMasterTrackVisualizer = false"}},
         kNoFile},
        {"defaulted read gives the caller's default until a value is stored",
         {{"getd:text:fixtureFilePath:/home/user/fixtures",
           "set:text:fixtureFilePath:/data/lib",
           "getd:text:fixtureFilePath:/home/user/fixtures"},
          {"getd:text:fixtureFilePath:/home/user/fixtures"}},
         {{"fixtureFilePath = \"/home/user/fixtures\"", "fixtureFilePath = \"/data/lib\""},
          {"fixtureFilePath = \"/data/lib\""}},
         "[General]\nfixtureFilePath=/data/lib\n"},
        {"type mismatch warns with the table's tag first and converts",
         {{"set:text:fixtureFilePath:/data/lib", "set:text:MachineId:2"},
          {"get:int:fixtureFilePath", "get:int:MachineId", "get:int:fixtureFilePath"}},
         {{},
          {"warning checkSetting: value type not match: 7QString vs i",
           "fixtureFilePath = 0",
           "warning checkSetting: value type not match: 7QString vs i",
           "MachineId = 2",
           "fixtureFilePath = 0"}},
         "[General]\nMachineId=2\nfixtureFilePath=/data/lib\n"},
        {"a key whose tag no accessor has always mismatches",
         {{"get:int:HWInterfaceProtocol", "set:int:HWInterfaceProtocol:3"}},
         {{"warning checkSetting: value type not match: Map<QString, int> vs i",
           "HWInterfaceProtocol = 0",
           "warning checkSetting: value type not match: Map<QString, int> vs i"}},
         "[General]\nHWInterfaceProtocol=3\n"},
        {"a stored value wins over the table default in the next run",
         {{"set:bool:ProductionFixturesEnabled:false"}, {"get:bool:ProductionFixturesEnabled"}},
         {{}, {"ProductionFixturesEnabled = false"}},
         "[General]\nProductionFixturesEnabled=false\n"},
        {"an integer out of its range, or no number, gives the default with a warning",
         {{"set:int:ServerReplyMaxBytes:0",
           "set:text:SyncRequestTimeoutMs:soon",
           "set:int:UploadRequestTimeoutMs:-5",
           "set:int:CacheDefinitionMaxBytes:2000000000"},
          {"get:int:ServerReplyMaxBytes",
           "get:int:SyncRequestTimeoutMs",
           "get:int:UploadRequestTimeoutMs",
           "get:int:CacheDefinitionMaxBytes",
           "get:int:ServerReplyMaxBytes"}},
         {{"warning checkSetting: value type not match: i vs 7QString"},
          {"warning checkStoredValue: setting ServerReplyMaxBytes is not a whole number from 8454144 to "
           "1073807360: 33554432 is used",
           "ServerReplyMaxBytes = 33554432",
           "warning checkStoredValue: setting SyncRequestTimeoutMs is not a whole number from 100 to "
           "3600000: 30000 is used",
           "SyncRequestTimeoutMs = 30000",
           "warning checkStoredValue: setting UploadRequestTimeoutMs is not a whole number from 100 to "
           "3600000: 60000 is used",
           "UploadRequestTimeoutMs = 60000",
           "warning checkStoredValue: setting CacheDefinitionMaxBytes is not a whole number from 65536 to "
           "1073741824: 8388608 is used",
           "CacheDefinitionMaxBytes = 8388608",
           "ServerReplyMaxBytes = 33554432"}},
         "[General]\nCacheDefinitionMaxBytes=2000000000\nServerReplyMaxBytes=0\nSyncRequestTimeoutMs=soon\n"
         "UploadRequestTimeoutMs=-5\n"},
        {"an integer within its range, its bounds included, is kept",
         {{"set:int:ServerReplyMaxBytes:8454144", "set:int:SyncRequestTimeoutMs:3600000"},
          {"get:int:ServerReplyMaxBytes", "get:int:SyncRequestTimeoutMs"}},
         {{}, {"ServerReplyMaxBytes = 8454144", "SyncRequestTimeoutMs = 3600000"}},
         "[General]\nServerReplyMaxBytes=8454144\nSyncRequestTimeoutMs=3600000\n"},
        {"keys with a slash go into their section",
         {{"set:bool:mainwindow/isKSFirstTimeOpen:false"}, {"get:bool:mainwindow/isKSFirstTimeOpen"}},
         {{}, {"mainwindow/isKSFirstTimeOpen = false"}},
         "[mainwindow]\nisKSFirstTimeOpen=false\n"},
    };
    // SCOPED_TRACE, together with the run number counted from 1, tells which case and which run
    // failed.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // One SettingsFiles per case: its runs share the folder, so a later run reads what an
        // earlier one saved.
        SettingsFiles files;
        // Stops the case if the two lists differ in length, before the loop indexes printed by
        // run.
        ASSERT_EQ(c.runs.size(), c.printed.size());
        for (std::size_t run = 0; run < c.runs.size(); ++run)
            EXPECT_EQ(files.Run(c.runs[run]), c.printed[run]) << "run " << run + 1;
        // Checked once, after the last run; kNoFile expects no settings file at all.
        EXPECT_EQ(files.Ini(), c.ini);
    }
}

// Written in one run, read back in the next, through keys of each type.
TEST(SettingsFilesTest, EveryValueTypeSurvivesARestart)
{
    // A key, the raw text given to set, and the line get prints for it.
    struct Case {
        const char* type;
        const char* key;
        const char* value;
        const char* printed;
    };
    // The test/ keys are outside the table. Text prints in quotes, bytes as hex and lists in
    // brackets. The text mixes multi-byte UTF-8 with quotes, a comma, a semicolon and an equals
    // sign.
    const Case kCases[] = {
        {"bool", "CloudFixturesEnabled", "true", "true"},
        {"int", "MidiSyncOutOffset", "-250", "-250"},
        {"uchar", "test/uchar", "200", "200"},
        {"ushort", "test/ushort", "65000", "65000"},
        {"uint", "test/uint", "4000000000", "4000000000"},
        {"ull", "test/ull", "18000000000000000000", "18000000000000000000"},
        {"text",
         "MachineId",
         "M\xC3\xA4schine \xE2\x98\x83, \"quoted\"; =x",
         "\"M\xC3\xA4schine \xE2\x98\x83, \"quoted\"; =x\""},
        {"bytes", "FixtureCipherKey", "k\x01\xff\x7f=[]", "hex:6b01ff7f3d5b5d"},
        {"uuid",
         "CorvideHostUuid",
         "{67c8770b-44f1-410a-ab9a-f9b5446f13ee}",
         "{67c8770b-44f1-410a-ab9a-f9b5446f13ee}"},
        {"list", "IgnoredMIDIDeviceList", "Port A,Port, B", "[Port A,Port, B]"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        SettingsFiles files;
        const std::string type = c.type;
        // The output of the writing run is not checked; a key outside the table warns there.
        files.Run({"set:" + type + ":" + c.key + ":" + c.value});
        // A second run, so the value can only come from the saved file.
        Lines printed = files.Run({"get:" + type + ":" + c.key});
        // Guards printed.back() against an empty output.
        ASSERT_FALSE(printed.empty());
        // Only the last line is compared, because a key outside the table prints a warning before
        // its value.
        EXPECT_EQ(printed.back(), std::string(c.key) + " = " + c.printed);
    }
}

} // namespace
