#pragma once

// What the crash-report set-up asks of its configuration: debug flag, user, DSN,
// environment, database folder, release, handler path, tags and attachments.
// All texts are UTF-8.

#include <string>
#include <utility>
#include <vector>

namespace sentry {

struct SentryUser {
    std::string id;
    std::string ipAddress;
    std::string email;
    std::string userName;
};

class SentryConfigurationProvider {
public:
    using Tags = std::vector<std::pair<std::string, std::string>>;

    virtual bool IsDebug() const = 0;
    virtual SentryUser GetUser() const = 0;
    virtual std::string GetDsn() const = 0;
    virtual std::string GetEnvironment() const = 0;
    virtual std::string GetDatabasePath() const = 0;
    virtual std::string GetReleaseVersion() const = 0;
    virtual std::string GetCrashpadHandlerPath() const = 0;
    virtual Tags GetTags() const = 0;
    virtual std::vector<std::string> GetAttachments() const = 0;

protected:
    // Providers are not deleted through this interface.
    virtual ~SentryConfigurationProvider() = default;
};

} // namespace sentry
