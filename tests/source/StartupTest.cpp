// The program's start as a child process: crash reporting that cannot start is
// written to the boot log and the program runs on; the program signs in with
// the stored address, connects, and ends cleanly when the desktop asks it to,
// saving the workspace on the way out.

#include "tests/TraceSys/ChildFilesTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

namespace {

using tracetest::kBootLog;
using tracetest::Lines;

class StartupTest : public tracetest::ChildFilesTest {
protected:
    StartupTest() : ChildFilesTest(VELMORA_EXE) {}

    // Starts the program signed in, with servers nobody answers at; asks it to
    // end once it has connected. Returns its exit code.
    // The two files may hold more lines of their [General] sections.
    int RunUntilConnected(QByteArray const& moreAccount = {}, QByteArray const& moreSettings = {})
    {
        const QString home = QString::fromStdString(mHome.Path());
        const QString config = home + "/config";
        QDir().mkpath(config + "/TolmiraGroup");
        WriteFile(config + "/TolmiraGroup/VelmoraAccount.ini",
                  "[General]\nemail=user@example.com\n" + moreAccount);
        WriteFile(config + "/TolmiraGroup/Velmora.conf",
                  "[General]\nProductionServerHost=127.0.0.1:1\nPublicServerHost=127.0.0.1:1\n"
                  "DevServerHost=127.0.0.1:1\n"
                      + moreSettings);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", home);
        environment.insert("XDG_CONFIG_HOME", config);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Full allocation stacks, so that the sanitizer's suppression of the
        // headless platform's screen (never freed by Qt) finds its library.
        if (environment.contains("ASAN_OPTIONS"))
            environment.insert("ASAN_OPTIONS",
                               environment.value("ASAN_OPTIONS") + ":fast_unwind_on_malloc=0");
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLatin1(VELMORA_EXE), QStringList());
        EXPECT_TRUE(child.waitForStarted(10000));
        const QString cache = home + "/TolmiraGroup/FixtureLibrary/127.0.0.1:1/Schema2/kscloud.db";
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(cache) && clock.elapsed() < 60000 && child.state() == QProcess::Running)
            QThread::msleep(20);
        EXPECT_TRUE(QFileInfo::exists(cache));
        child.terminate();
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        return child.exitCode();
    }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(StartupTest, CrashReportingStartsQuietly)
{
    EXPECT_EQ(RunUntilConnected(), 0);
    EXPECT_EQ(LogLines(kBootLog), Lines{});
    EXPECT_TRUE(boost::filesystem::is_directory(mHome.AppPath(".sentry-native/reports")));
}

TEST_F(StartupTest, ARefusedCrashClientIsWrittenToTheBootLog)
{
    // A file where the report folder belongs.
    mHome.Write(".sentry-native", "not a folder");
    EXPECT_EQ(RunUntilConnected(), 0);
    EXPECT_EQ(LogLines(kBootLog),
              (Lines{"ERROR, bootlog, Sentry initialization failed. Error message: "
                     "sentry-native library initialization failed"}));
}

TEST_F(StartupTest, WithTheBootLogSwitchedOffARefusalLeavesNoTrace)
{
    mHome.Write(".sentry-native", "not a folder");
    mHome.Write("trace.ini", "[tracegroups]\r\nbootlog = false\r\n");
    EXPECT_EQ(RunUntilConnected(), 0);
    EXPECT_FALSE(mHome.Exists(kBootLog));
}

// Under the sanitizers a leak or a late call into the cleaned-up framework fails the child.
TEST_F(StartupTest, TheDesktopsRequestToEndClosesTheWindowAndSavesTheWorkspace)
{
    EXPECT_EQ(RunUntilConnected(), 0);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(mHome.Path())
                                  + "/TolmiraGroup/FixtureLibrary/Workspace.db"));
    const QFileInfo settings(QString::fromStdString(mHome.Path()) + "/config/TolmiraGroup/Velmora.conf");
    EXPECT_EQ(settings.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

// The program itself: a session end whose save fails (a folder stands in the
// workspace file's place) keeps the workspace in a recovery file beside it
// and ends with the exit code that says so.
TEST_F(StartupTest, ASessionEndThatCannotSaveKeepsARecoveryFileAndSaysSo)
{
    const QString folder = QString::fromStdString(mHome.Path()) + "/TolmiraGroup/FixtureLibrary";
    ASSERT_TRUE(QDir().mkpath(folder + "/Workspace.db"));
    EXPECT_EQ(RunUntilConnected(), 2);
    EXPECT_EQ(QDir(folder).entryList({"Workspace.recovered-*.db"}, QDir::Files).size(), 1);
}

// Qt's own reader decodes a "@Variant" value as soon as any key of its
// section is read: this one, a list of 2^31 - 1 items, ended every start.
// Both files are read as text: the value reads as the default, with a
// warning, and the program starts and connects.
TEST_F(StartupTest, ValuesInQtsBinaryFormInEitherFileReadAsTheirDefaults)
{
    const QByteArray binary = "@Variant(\\0\\0\\0\\x9\\x7f\\xff\\xff\\xff)";
    EXPECT_EQ(RunUntilConnected("picture=" + binary + "\n", "FixtureCloudServerIndex=" + binary + "\n"), 0);
    bool warned = false;
    for (std::string const& line : LogLines(tracetest::kAppLog))
        warned = warned
            || line.find(
                   "Settings: setting FixtureCloudServerIndex is stored in a binary form that is not read: "
                   "its default is used")
                != std::string::npos;
    EXPECT_TRUE(warned);
}

} // namespace
