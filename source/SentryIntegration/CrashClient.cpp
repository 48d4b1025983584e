/*
 * Default option setters that only fill the Options fields; each text passes through TextOrEmpty,
 * so a null pointer leaves an empty string.
 */
#include "source/SentryIntegration/CrashClient.h"

namespace crash {

// Starts with debug off, every text empty and no attachments.
std::unique_ptr<Options> Client::OptionsNew()
{
    return std::make_unique<Options>();
}

void Client::OptionsSetDebug(Options& options, bool debug)
{
    options.debug = debug;
}

void Client::OptionsSetDsn(Options& options, const char* dsn)
{
    options.dsn = TextOrEmpty(dsn);
}

void Client::OptionsSetRelease(Options& options, const char* release)
{
    options.release = TextOrEmpty(release);
}

void Client::OptionsSetDatabasePath(Options& options, const char* path)
{
    options.databasePath = TextOrEmpty(path);
}

void Client::OptionsSetHandlerPath(Options& options, const char* path)
{
    options.handlerPath = TextOrEmpty(path);
}

void Client::OptionsSetEnvironment(Options& options, const char* environment)
{
    options.environment = TextOrEmpty(environment);
}

void Client::OptionsAddAttachment(Options& options, const char* path)
{
    // Attachments build up in call order, and the same path given twice is kept twice.
    options.attachments.push_back(TextOrEmpty(path));
}

} // namespace crash
