#include "source/SentryIntegration/SentryConfigProvider.h"

#include "utils/Settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::string DataRoot()
{
    return std::string(std::getenv("XDG_DATA_HOME")) + "/";
}

std::string ExecutableDir()
{
    char path[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string text(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return text.substr(0, text.rfind('/'));
}

TEST(SentryConfigProviderTest, Answers)
{
    const sentry::SentryConfigProvider provider;
    EXPECT_FALSE(provider.IsDebug());
    EXPECT_EQ(provider.GetEnvironment(), "public");
    EXPECT_EQ(provider.GetReleaseVersion(), "0.1.0.428");
    EXPECT_EQ(provider.GetDatabasePath(), DataRoot() + "TolmiraGroup/Velmora/.sentry-native");
    EXPECT_EQ(provider.GetCrashpadHandlerPath(), ExecutableDir() + "/crashpad_handler");
    EXPECT_EQ(provider.GetTags(),
              (sentry::SentryConfigurationProvider::Tags{
                  {"build.type", "release"}, {"product", "Velmora"}, {"build.number", "428"}}));
    EXPECT_EQ(provider.GetAttachments(),
              (std::vector<std::string>{DataRoot() + "TolmiraGroup/Velmora/Logs/AppLog.txt",
                                        DataRoot() + "TolmiraGroup/Velmora/Logs/BootLog.txt",
                                        DataRoot() + "TolmiraGroup/Velmora/trace.ini"}));
}

TEST(SentryConfigProviderTest, TheUserIsTheMachineIdSetting)
{
    const sentry::SentryConfigProvider provider;
    GlobalSettings::setValue("MachineId",
                             QString::fromUtf8("m\xC3\xA4"
                                               "chine-7"));
    const sentry::SentryUser user = provider.GetUser();
    EXPECT_EQ(user.id,
              "m\xC3\xA4"
              "chine-7");
    EXPECT_EQ(user.ipAddress, "");
    EXPECT_EQ(user.email, "");
    EXPECT_EQ(user.userName, "");
}

} // namespace
