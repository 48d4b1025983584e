// The program's crash client in this process: starting, refusing, closing and
// the reports of captured events. Crashes themselves are in CrashReportTest.

#include "source/SentryIntegration/LocalCrashClient.h"

#include "tests/source/SentryIntegration/CrashTestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace {

using crash::LocalClient;
using crashtest::ReportNames;

std::unique_ptr<crash::Options> OptionsFor(const std::string& database,
                                           std::vector<std::string> attachments = {})
{
    auto options = std::make_unique<crash::Options>();
    options->release = "0.1.0.428";
    options->environment = "public";
    options->databasePath = database;
    options->attachments = std::move(attachments);
    return options;
}

// The current handler of a signal.
void* Handler(int signal)
{
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return (action.sa_flags & SA_SIGINFO) != 0 ? reinterpret_cast<void*>(action.sa_sigaction)
                                               : reinterpret_cast<void*>(action.sa_handler);
}

class LocalCrashClientTest : public ::testing::Test {
protected:
    void TearDown() override { LocalClient::Instance().Close(); }

    std::string Path(const std::string& relative) const { return mDir.path().toStdString() + "/" + relative; }

    QTemporaryDir mDir;
};

TEST_F(LocalCrashClientTest, StartsWithPrivateFoldersAndHandlersThatCloseRestores)
{
    LocalClient& client = LocalClient::Instance();
    const std::string database = Path("data/TolmiraGroup/Velmora/.sentry-native");
    const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
    std::vector<void*> before;
    for (int signal : kFatalSignals)
        before.push_back(Handler(signal));

    ASSERT_EQ(client.Init(OptionsFor(database + "/")), 0);
    EXPECT_EQ(crashtest::Mode(database), 0700u);
    EXPECT_EQ(crashtest::Mode(database + "/reports"), 0700u);
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
        EXPECT_NE(Handler(kFatalSignals[i]), before[i]) << kFatalSignals[i];
    stack_t stack{};
    ::sigaltstack(nullptr, &stack);
    EXPECT_EQ(stack.ss_flags & SS_DISABLE, 0);
    EXPECT_EQ(client.Init(OptionsFor(database)), 1) << "a second start while running";

    EXPECT_EQ(client.Close(), 0);
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
        EXPECT_EQ(Handler(kFatalSignals[i]), before[i]) << kFatalSignals[i];
    EXPECT_EQ(ReportNames(database + "/reports"), std::vector<std::string>{});
    EXPECT_EQ(client.Init(OptionsFor(database)), 0) << "a new start after closing";
}

TEST_F(LocalCrashClientTest, AnExistingFolderBecomesPrivate)
{
    const std::string database = Path("shared");
    ::mkdir(database.c_str(), 0755);
    ASSERT_EQ(LocalClient::Instance().Init(OptionsFor(database)), 0);
    EXPECT_EQ(crashtest::Mode(database), 0700u);
}

TEST_F(LocalCrashClientTest, RefusesFoldersItCannotMakePrivate)
{
    std::ofstream(Path("file")) << "x";
    ::mkdir(Path("real").c_str(), 0700);
    ::symlink(Path("real").c_str(), Path("link").c_str());
    const std::vector<void*> before{Handler(SIGSEGV)};
    struct Case {
        const char* name;
        std::string database;
    };
    const Case kCases[] = {
        {"no path", ""},
        {"a file", Path("file")},
        {"below a file", Path("file/db")},
        {"a link to a folder", Path("link")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocalClient::Instance().Init(OptionsFor(c.database)), 1);
        EXPECT_EQ(Handler(SIGSEGV), before[0]);
    }
}

TEST_F(LocalCrashClientTest, ACapturedEventIsAReportOfItsOwn)
{
    std::ofstream(Path("AppLog.txt")) << "app log line\r\n";
    const std::string database = Path("db");
    LocalClient& client = LocalClient::Instance();
    client.SetTag("before", "start");
    ASSERT_EQ(
        client.Init(OptionsFor(database, {Path("AppLog.txt"), Path("missing.txt"), Path("sub/AppLog.txt")})),
        0);
    client.SetTag("product", "Velmora");
    client.SetTag("before", "replaced in place");
    crash::Value user = crash::Value::NewObject();
    user.SetByKey("id", crash::Value::NewString("m-7"));
    client.SetUser(user);
    for (int i = 0; i < 103; ++i)
        client.AddBreadcrumb(crash::Value::NewBreadcrumb("debug", ("crumb " + std::to_string(i)).c_str()));
    client.CaptureEvent(
        crash::Value::NewMessageEvent(crash::Level::Info, "logger", "line 1\nline \"2\"\t\x01\\"));

    const std::vector<std::string> names = ReportNames(database + "/reports");
    ASSERT_EQ(names.size(), 1u);
    const std::string report = database + "/reports/" + names[0];
    // <seconds>-<process>-<sequence>
    EXPECT_EQ(names[0].find_first_not_of("0123456789-"), std::string::npos) << names[0];
    EXPECT_EQ(std::count(names[0].begin(), names[0].end(), '-'), 2) << names[0];
    std::vector<std::string> want = {
        R"(event: {"level": "info", "logger": "logger", "message": "line 1\nline \"2\"\t\u0001\\"})",
        R"(release: "0.1.0.428")",
        R"(environment: "public")",
        R"(tag: "before" = "replaced in place")",
        R"(tag: "product" = "Velmora")",
        R"(user: {"id": "m-7"})",
    };
    for (int i = 3; i < 103; ++i)
        want.push_back(R"(breadcrumb: {"type": "debug", "message": "crumb )" + std::to_string(i) + R"("})");
    want.insert(want.end(),
                {"attachment: AppLog.txt copied",
                 "attachment: missing.txt missing",
                 "attachment: 2-AppLog.txt missing"});
    EXPECT_EQ(crashtest::SplitLines(crashtest::ReadFile(report + "/report.txt")), want);
    EXPECT_EQ(crashtest::ReadFile(report + "/AppLog.txt"), "app log line\r\n");
    EXPECT_EQ(crashtest::Mode(report), 0700u);
    EXPECT_EQ(crashtest::Mode(report + "/report.txt"), 0600u);
}

} // namespace
