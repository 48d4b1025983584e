#pragma once

// sentry::SentryConfigProvider: the program's crash-report configuration. The
// files live under the application-support folder; the user id is the
// "MachineId" setting, so GetUser needs the application's names set first.

#include "source/SentryIntegration/SentryConfigurationProvider.h"

#include <string>

namespace sentry {

extern const std::string gProductName;
extern const std::string gProductTagKey;
extern const std::string gBuildTypeTagKey;
extern const std::string gBuildNumberTagKey;
extern const std::string gDebugBuildName;
extern const std::string gReleaseBuildName;
extern const std::string gWinExecutableExtension;
extern const std::string gCrashpadBinName;
extern const std::string gSentryDataDirName;
extern const std::string gAppLogFile;
extern const std::string gBootLogFile;
extern const std::string gTraceIniFile;
// A build option; empty unless the build names a crash-report project.
extern const std::string gSentryDsn;

class SentryConfigProvider : public SentryConfigurationProvider {
public:
    bool IsDebug() const override;
    SentryUser GetUser() const override;
    std::string GetDsn() const override;
    std::string GetEnvironment() const override;
    std::string GetDatabasePath() const override;
    std::string GetReleaseVersion() const override;
    std::string GetCrashpadHandlerPath() const override;
    Tags GetTags() const override;
    std::vector<std::string> GetAttachments() const override;
};

} // namespace sentry
