#include "Support/FrameworkEnvironment.h"
#include "Support/TestApplication.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The window's tests weigh the window thread's own CPU time inside each of
// its pauses. A sanitizer's allocator hands freed pages back to the system
// from whichever thread frees next, now and then for a second of that
// thread's time, which is none of the program's work: it keeps them.
extern "C" const char* __asan_default_options()
{
    return "allocator_release_to_os_interval_ms=-1";
}
extern "C" const char* __tsan_default_options()
{
    return "allocator_release_to_os_interval_ms=-1";
}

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
