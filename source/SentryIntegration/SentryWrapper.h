#pragma once

// sentry::SentryWrapper: configures and starts the crash client from a
// configuration provider and closes it when destroyed; while it exists, crashes
// are reported. Construction throws when the client cannot start.

#include "source/SentryIntegration/LocalCrashClient.h"

#include <string>

namespace sentry {

class SentryConfigurationProvider;

class SentryWrapper {
public:
    enum CrumbLevel : int { Error = 1, Warning = 2, Info = 3 };

    // Throws std::invalid_argument for a null provider and std::runtime_error when
    // the client refuses to start. The client must outlive the wrapper.
    explicit SentryWrapper(const SentryConfigurationProvider* provider,
                           crash::Client& client = crash::LocalClient::Instance());
    ~SentryWrapper();
    SentryWrapper(const SentryWrapper&) = delete;
    SentryWrapper& operator=(const SentryWrapper&) = delete;

    // Reports name the provider's user from now on; false for a null provider.
    bool UpdateUser(const SentryConfigurationProvider* provider);
    void SendMsg(const std::string& message);
    void Crumb(const std::string& message, const std::string& category, CrumbLevel level);

private:
    crash::Client& mClient;
};

} // namespace sentry
