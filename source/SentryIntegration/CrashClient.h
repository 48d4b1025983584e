#pragma once

// crash::Client: the operations of a crash-reporting client, in the order a
// program uses them: fill an options object, start the client with it, then tag,
// name the user, capture events and leave breadcrumbs until it is closed. Texts
// are NUL-terminated UTF-8; a null text counts as empty.

#include "source/SentryIntegration/CrashValue.h"

#include <memory>
#include <string>
#include <vector>

namespace crash {

struct Options {
    bool debug = false;
    std::string dsn;
    std::string release;
    std::string databasePath;
    std::string handlerPath;
    std::string environment;
    std::vector<std::string> attachments;
};

class Client {
public:
    virtual ~Client() = default;

    // The option setters only fill the options object.
    virtual std::unique_ptr<Options> OptionsNew();
    virtual void OptionsSetDebug(Options& options, bool debug);
    virtual void OptionsSetDsn(Options& options, const char* dsn);
    virtual void OptionsSetRelease(Options& options, const char* release);
    virtual void OptionsSetDatabasePath(Options& options, const char* path);
    virtual void OptionsSetHandlerPath(Options& options, const char* path);
    virtual void OptionsSetEnvironment(Options& options, const char* environment);
    virtual void OptionsAddAttachment(Options& options, const char* path);

    // Starts the client, which takes the options over; 0 on success.
    virtual int Init(std::unique_ptr<Options> options) = 0;
    virtual void SetTag(const char* key, const char* value) = 0;
    virtual void SetUser(Value user) = 0;
    virtual void CaptureEvent(Value event) = 0;
    virtual void AddBreadcrumb(Value breadcrumb) = 0;
    // Stops the client; 0 on success.
    virtual int Close() = 0;
};

} // namespace crash
