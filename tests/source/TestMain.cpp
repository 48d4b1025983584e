#include "Support/FrameworkEnvironment.h"
#include "Support/TestApplication.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test reads or changes the settings and data of the user running them.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    const ks::test::TestApplication<> application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Fixture records are read through the framework's streams.
    ::testing::AddGlobalTestEnvironment(new ks::test::FrameworkEnvironment);
    return RUN_ALL_TESTS();
}
