#pragma once

// A crash client and a configuration provider that write every call into one
// shared log, so a test sees when each value was asked for and handed on.

#include "source/SentryIntegration/CrashClient.h"
#include "source/SentryIntegration/SentryConfigurationProvider.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace crashtest {

using CallLog = std::vector<std::string>;

class RecordingCrashClient : public crash::Client {
public:
    explicit RecordingCrashClient(CallLog& log, int initResult = 0) : mLog(log), mInitResult(initResult) {}

    std::unique_ptr<crash::Options> OptionsNew() override
    {
        mLog.push_back("client OptionsNew");
        return Client::OptionsNew();
    }
    void OptionsSetDebug(crash::Options& o, bool debug) override
    {
        mLog.push_back(std::string("client OptionsSetDebug ") + (debug ? "true" : "false"));
        Client::OptionsSetDebug(o, debug);
    }
    void OptionsSetDsn(crash::Options& o, const char* text) override
    {
        Record("OptionsSetDsn", text);
        Client::OptionsSetDsn(o, text);
    }
    void OptionsSetRelease(crash::Options& o, const char* text) override
    {
        Record("OptionsSetRelease", text);
        Client::OptionsSetRelease(o, text);
    }
    void OptionsSetDatabasePath(crash::Options& o, const char* text) override
    {
        Record("OptionsSetDatabasePath", text);
        Client::OptionsSetDatabasePath(o, text);
    }
    void OptionsSetHandlerPath(crash::Options& o, const char* text) override
    {
        Record("OptionsSetHandlerPath", text);
        Client::OptionsSetHandlerPath(o, text);
    }
    void OptionsSetEnvironment(crash::Options& o, const char* text) override
    {
        Record("OptionsSetEnvironment", text);
        Client::OptionsSetEnvironment(o, text);
    }
    void OptionsAddAttachment(crash::Options& o, const char* text) override
    {
        Record("OptionsAddAttachment", text);
        Client::OptionsAddAttachment(o, text);
    }

    int Init(std::unique_ptr<crash::Options> options) override
    {
        mLog.push_back("client Init");
        mOptions = *options;
        return mInitResult;
    }
    void SetTag(const char* key, const char* value) override
    {
        mLog.push_back(std::string("client SetTag ") + key + "=" + value);
    }
    void SetUser(crash::Value user) override { mLog.push_back("client SetUser " + user.ToJson()); }
    void CaptureEvent(crash::Value event) override
    {
        mLog.push_back("client CaptureEvent " + event.ToJson());
    }
    void AddBreadcrumb(crash::Value crumb) override
    {
        mLog.push_back("client AddBreadcrumb " + crumb.ToJson());
    }
    int Close() override
    {
        mLog.push_back("client Close");
        return 0;
    }

    // What Init was given.
    crash::Options mOptions;

private:
    void Record(const char* operation, const char* text)
    {
        mLog.push_back(std::string("client ") + operation + " " + text);
    }

    CallLog& mLog;
    int mInitResult;
};

class RecordingProvider : public sentry::SentryConfigurationProvider {
public:
    explicit RecordingProvider(CallLog& log) : mLog(log) {}

    bool IsDebug() const override
    {
        Asked("IsDebug");
        return false;
    }
    sentry::SentryUser GetUser() const override
    {
        Asked("GetUser");
        return mUser;
    }
    std::string GetDsn() const override
    {
        Asked("GetDsn");
        return "dsn";
    }
    std::string GetEnvironment() const override
    {
        Asked("GetEnvironment");
        return "env";
    }
    std::string GetDatabasePath() const override
    {
        Asked("GetDatabasePath");
        return "/db";
    }
    std::string GetReleaseVersion() const override
    {
        Asked("GetReleaseVersion");
        return "1.2";
    }
    std::string GetCrashpadHandlerPath() const override
    {
        Asked("GetCrashpadHandlerPath");
        return "/handler";
    }
    Tags GetTags() const override
    {
        Asked("GetTags");
        if (mTagsFail)
            throw std::runtime_error("no tags");
        return {{"k1", "v1"}, {"k2", "v2"}};
    }
    std::vector<std::string> GetAttachments() const override
    {
        Asked("GetAttachments");
        return {"/a.txt", "/b.ini"};
    }

    sentry::SentryUser mUser;
    bool mTagsFail = false;

private:
    void Asked(const char* operation) const { mLog.push_back(std::string("provider ") + operation); }

    CallLog& mLog;
};

} // namespace crashtest
