/*
 * Connects a configuration provider to a crash::Client. The constructor copies every setting into
 * client options, starts the client and sets the provider's tags, and the destructor closes it.
 * The remaining methods turn user data, messages and breadcrumbs into crash::Value objects and
 * pass them to the client.
 */
#include "source/SentryIntegration/SentryWrapper.h"

#include "source/SentryIntegration/SentryConfigurationProvider.h"

#include <stdexcept>

namespace sentry {

namespace {

crash::Value LevelValue(SentryWrapper::CrumbLevel level)
{
    // Any value outside the three enumerators yields a JSON null level.
    switch (level) {
    case SentryWrapper::Error: return crash::Value::NewString("error");
    case SentryWrapper::Warning: return crash::Value::NewString("warning");
    case SentryWrapper::Info: return crash::Value::NewString("info");
    }
    return crash::Value::NewNull();
}

} // namespace

SentryWrapper::SentryWrapper(const SentryConfigurationProvider* provider, crash::Client& client)
    : mClient(client)
{
    if (provider == nullptr)
        throw std::invalid_argument("configuration provider is nullptr");
    std::unique_ptr<crash::Options> options = mClient.OptionsNew();
    mClient.OptionsSetDebug(*options, provider->IsDebug());
    // Each getter returns a temporary string that lives until the end of its statement, so each
    // c_str pointer is valid only during that setter call.
    mClient.OptionsSetDsn(*options, provider->GetDsn().c_str());
    mClient.OptionsSetRelease(*options, provider->GetReleaseVersion().c_str());
    mClient.OptionsSetDatabasePath(*options, provider->GetDatabasePath().c_str());
    mClient.OptionsSetHandlerPath(*options, provider->GetCrashpadHandlerPath().c_str());
    mClient.OptionsSetEnvironment(*options, provider->GetEnvironment().c_str());
    for (const std::string& path : provider->GetAttachments())
        mClient.OptionsAddAttachment(*options, path.c_str());
    // Ownership of the options passes to the client here.
    if (mClient.Init(std::move(options)) != 0)
        throw std::runtime_error("sentry-native library initialization failed");
    try {
        for (const auto& [key, value] : provider->GetTags())
            mClient.SetTag(key.c_str(), value.c_str());
    } catch (...) {
        // No wrapper will exist to close the running client.
        mClient.Close();
        throw;
    }
}

SentryWrapper::~SentryWrapper()
{
    mClient.Close();
}

bool SentryWrapper::UpdateUser(const SentryConfigurationProvider* provider)
{
    if (provider == nullptr)
        return false;
    const SentryUser user = provider->GetUser();
    crash::Value value = crash::Value::NewObject();
    // An empty address is sent as null, while the other empty fields stay empty strings. Keys
    // render in the order ip_address, id, email, username.
    value.SetByKey("ip_address",
                   user.ipAddress.empty() ? crash::Value::NewNull()
                                          : crash::Value::NewString(user.ipAddress.c_str()));
    value.SetByKey("id", crash::Value::NewString(user.id.c_str()));
    value.SetByKey("email", crash::Value::NewString(user.email.c_str()));
    value.SetByKey("username", crash::Value::NewString(user.userName.c_str()));
    mClient.SetUser(std::move(value));
    return true;
}

void SentryWrapper::SendMsg(const std::string& message)
{
    // Every message is captured at Info level under one fixed logger name.
    mClient.CaptureEvent(
        crash::Value::NewMessageEvent(crash::Level::Info, "sentry_wrapper_logger", message.c_str()));
}

void SentryWrapper::Crumb(const std::string& message, const std::string& category, CrumbLevel level)
{
    // The type is always "debug", and level and category are appended after type and message.
    // Warning with category "net" renders {"type": "debug", "message": ..., "level": "warning",
    // "category": "net"}.
    crash::Value crumb = crash::Value::NewBreadcrumb("debug", message.c_str());
    crumb.SetByKey("level", LevelValue(level));
    crumb.SetByKey("category", crash::Value::NewString(category.c_str()));
    mClient.AddBreadcrumb(std::move(crumb));
}

} // namespace sentry
