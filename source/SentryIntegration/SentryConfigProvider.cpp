/*
 * Supplies the fixed crash-report configuration: tag names and values, data folder, log files,
 * handler binary, and the DSN taken from a build-time macro. File paths are formed by appending
 * relative names directly to the application-support and application folders, with no separator
 * added.
 */
#include "source/SentryIntegration/SentryConfigProvider.h"

#include "source/Version.h"
#include "sys/Dir.h"
#include "utils/Settings.h"

namespace sentry {

const std::string gProductName = "Velmora";
const std::string gProductTagKey = "product";
const std::string gBuildTypeTagKey = "build.type";
const std::string gBuildNumberTagKey = "build.number";
const std::string gDebugBuildName = "debug";
const std::string gReleaseBuildName = "release";
const std::string gWinExecutableExtension = ".exe";
const std::string gCrashpadBinName = "/crashpad_handler";
const std::string gSentryDataDirName = "TolmiraGroup/Velmora/.sentry-native";
const std::string gAppLogFile = "TolmiraGroup/Velmora/Logs/AppLog.txt";
const std::string gBootLogFile = "TolmiraGroup/Velmora/Logs/BootLog.txt";
const std::string gTraceIniFile = "TolmiraGroup/Velmora/trace.ini";
const std::string gSentryDsn = KS_SENTRY_DSN;

bool SentryConfigProvider::IsDebug() const
{
    // Always false, so the build-type tag always carries the release name.
    return false;
}

SentryUser SentryConfigProvider::GetUser() const
{
    // Only the id is filled, from the "MachineId" setting; SentryWrapper::UpdateUser turns the
    // empty address into null.
    return {GlobalSettings::getValue<QString>("MachineId").toStdString(), "", "", ""};
}

std::string SentryConfigProvider::GetDsn() const
{
    return gSentryDsn;
}

std::string SentryConfigProvider::GetEnvironment() const
{
    return "public";
}

std::string SentryConfigProvider::GetDatabasePath() const
{
    return sys::Dir::GetAppDataPathA() + gSentryDataDirName;
}

std::string SentryConfigProvider::GetReleaseVersion() const
{
    return velmora_version::getVersionString();
}

std::string SentryConfigProvider::GetCrashpadHandlerPath() const
{
    // The binary name carries its own leading slash.
    return sys::Dir::GetApplicationDirA() + gCrashpadBinName;
}

SentryConfigurationProvider::Tags SentryConfigProvider::GetTags() const
{
    // The tags keep this order: build type, product, then build number as decimal text.
    return {{gBuildTypeTagKey, IsDebug() ? gDebugBuildName : gReleaseBuildName},
            {gProductTagKey, gProductName},
            {gBuildNumberTagKey, std::to_string(velmora_version::kBuildNumber)}};
}

std::vector<std::string> SentryConfigProvider::GetAttachments() const
{
    const std::string root = sys::Dir::GetAppDataPathA();
    // There are three attachments, in this order: application log, boot log, trace ini file.
    return {root + gAppLogFile, root + gBootLogFile, root + gTraceIniFile};
}

} // namespace sentry
