#include "Support/FrameworkEnvironment.h"
#include "Support/TestApplication.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test reads or changes the settings and data of the user running them,
    // nor the files in their home and temporary folders (where the program
    // looks for recovery files); a test's child keeps the folders its parent
    // gave it. The temporary folder's name is short: the tests compare
    // messages that name files in it, which a longer path would elide.
    QTemporaryDir home(QDir::tempPath() + "/vt-XXXXXX");
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    constexpr char kFoldersGiven[] = "VELMORA_TESTS_FOLDERS_GIVEN";
    if (!qEnvironmentVariableIsSet(kFoldersGiven)) {
        QDir().mkpath(home.path() + "/home");
        qputenv("HOME", (home.path() + "/home").toUtf8());
        qputenv("TMPDIR", home.path().toUtf8());
        qputenv(kFoldersGiven, "1");
    }
    const ks::test::TestApplication<> application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Fixture records are read through the framework's streams.
    ::testing::AddGlobalTestEnvironment(new ks::test::FrameworkEnvironment);
    return RUN_ALL_TESTS();
}
