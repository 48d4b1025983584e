#pragma once

// crash::LocalClient: the program's own crash client. It keeps reports on this
// machine only, each a folder under "<database path>/reports" (private to the
// user) holding "report.txt" and copies of the attachments; it sends nothing
// anywhere, whatever the DSN says. One per process, as signal handlers are.

#include "source/SentryIntegration/CrashClient.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace crash {

class LocalClient : public Client {
public:
    static LocalClient& Instance();

    // Refused (1) when running already, or when the report folder cannot be made
    // private to the user or the signal handlers cannot be installed.
    int Init(std::unique_ptr<Options> options) override;
    void SetTag(const char* key, const char* value) override;
    void SetUser(Value user) override;
    // Writes the event as a report of its own.
    void CaptureEvent(Value event) override;
    void AddBreadcrumb(Value breadcrumb) override;
    int Close() override;

private:
    LocalClient() = default;
    void PublishTagLines();

    std::mutex mMutex;
    bool mStarted = false;
    std::vector<std::pair<std::string, std::string>> mTags;
};

} // namespace crash
