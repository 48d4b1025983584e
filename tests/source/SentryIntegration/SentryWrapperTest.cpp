#include "source/SentryIntegration/SentryWrapper.h"

#include "tests/source/SentryIntegration/RecordingCrashClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using crashtest::CallLog;
using crashtest::RecordingCrashClient;
using crashtest::RecordingProvider;
using sentry::SentryWrapper;

TEST(SentryWrapperTest, ConstructionAsksEachValueWhenItIsHandedOn)
{
    CallLog log;
    RecordingCrashClient client(log);
    RecordingProvider provider(log);
    {
        SentryWrapper wrapper(&provider, client);
        EXPECT_EQ(log,
                  (CallLog{
                      "client OptionsNew",
                      "provider IsDebug",
                      "client OptionsSetDebug false",
                      "provider GetDsn",
                      "client OptionsSetDsn dsn",
                      "provider GetReleaseVersion",
                      "client OptionsSetRelease 1.2",
                      "provider GetDatabasePath",
                      "client OptionsSetDatabasePath /db",
                      "provider GetCrashpadHandlerPath",
                      "client OptionsSetHandlerPath /handler",
                      "provider GetEnvironment",
                      "client OptionsSetEnvironment env",
                      "provider GetAttachments",
                      "client OptionsAddAttachment /a.txt",
                      "client OptionsAddAttachment /b.ini",
                      "client Init",
                      "provider GetTags",
                      "client SetTag k1=v1",
                      "client SetTag k2=v2",
                  }));
        EXPECT_EQ(client.mOptions.attachments, (std::vector<std::string>{"/a.txt", "/b.ini"}));
        log.clear();
    }
    EXPECT_EQ(log, CallLog{"client Close"});
}

TEST(SentryWrapperTest, FailuresThrowTheirTexts)
{
    CallLog log;
    RecordingCrashClient client(log);
    try {
        SentryWrapper wrapper(nullptr, client);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "configuration provider is nullptr");
    }
    EXPECT_EQ(log, CallLog{});

    RecordingCrashClient refusing(log, -1);
    RecordingProvider provider(log);
    try {
        SentryWrapper wrapper(&provider, refusing);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "sentry-native library initialization failed");
    }
    // Neither tags nor a close follow a refused start.
    EXPECT_EQ(log.back(), "client Init");

    // A provider failing after the start leaves the client closed.
    log.clear();
    provider.mTagsFail = true;
    EXPECT_THROW(SentryWrapper(&provider, client), std::runtime_error);
    EXPECT_EQ(CallLog(log.end() - 3, log.end()),
              (CallLog{"client Init", "provider GetTags", "client Close"}));
}

class StartedWrapperTest : public ::testing::Test {
protected:
    StartedWrapperTest() : mClient(mLog), mProvider(mLog), mWrapper(&mProvider, mClient) { mLog.clear(); }

    CallLog mLog;
    RecordingCrashClient mClient;
    RecordingProvider mProvider;
    SentryWrapper mWrapper;
};

TEST_F(StartedWrapperTest, UpdateUserSendsNullForAnEmptyAddressOnly)
{
    struct Case {
        const char* name;
        sentry::SentryUser user;
        const char* sent;
    };
    const Case kCases[] = {
        {"no address",
         {"machine-1", "", "", ""},
         R"({"ip_address": null, "id": "machine-1", "email": "", "username": ""})"},
        {"everything",
         {"id", "10.0.0.7", "a@b.example", "Ann"},
         R"({"ip_address": "10.0.0.7", "id": "id", "email": "a@b.example", "username": "Ann"})"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mLog.clear();
        mProvider.mUser = c.user;
        EXPECT_TRUE(mWrapper.UpdateUser(&mProvider));
        EXPECT_EQ(mLog, (CallLog{"provider GetUser", std::string("client SetUser ") + c.sent}));
    }
    mLog.clear();
    EXPECT_FALSE(mWrapper.UpdateUser(nullptr));
    EXPECT_EQ(mLog, CallLog{});
}

TEST_F(StartedWrapperTest, SendMsgCapturesAnInfoMessageEvent)
{
    mWrapper.SendMsg("Fixture \"A\" saved");
    EXPECT_EQ(mLog,
              CallLog{R"(client CaptureEvent {"level": "info", "logger": "sentry_wrapper_logger", )"
                      R"("message": "Fixture \"A\" saved"})"});
}

TEST_F(StartedWrapperTest, CrumbLevels)
{
    struct Case {
        int level;
        const char* sent;
    };
    const Case kCases[] = {{1, "\"error\""}, {2, "\"warning\""}, {3, "\"info\""}, {0, "null"}, {4, "null"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.level);
        mLog.clear();
        mWrapper.Crumb("opened", "ui", static_cast<SentryWrapper::CrumbLevel>(c.level));
        EXPECT_EQ(
            mLog,
            CallLog{std::string(R"(client AddBreadcrumb {"type": "debug", "message": "opened", "level": )")
                    + c.sent + R"(, "category": "ui"})"});
    }
}

} // namespace
