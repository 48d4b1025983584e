// The main window's Fixtures and Cloud menus reach the cloud commands and the
// integrity scan, with the window's selection, output view and rights; and
// the whole program, ended while Upload Cef reads, asks or sends, stops it there.

#include "AppMainWindowTestUtil.h"
#include "CloudCommandsTestUtil.h"

#include "KSFixtureLib/CefFixtureTestUtil.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "source/AppRun.h"
#include "source/OutputWindow.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QProgressBar>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

class AppMainWindowCloudCommandsTest : public shell_test::ShellTest {};

TEST_F(AppMainWindowCloudCommandsTest, TheMenusRunTheCloudCommands)
{
    const auto window = SignedInWindow();
    window->findChild<QAction*>(QStringLiteral("mTransferToCloud"))->trigger();
    EXPECT_NE(shell_test::LogText(*window).toStdString().find("Please select fixture"), std::string::npos);

    window->findChild<QAction*>(QStringLiteral("mActionNew"))->trigger();
    window->findChild<QAction*>(QStringLiteral("mCheckFixture"))->trigger();
    EXPECT_EQ(shell_test::LogText(*window).toStdString().find("Please select fixture"), std::string::npos)
        << "Check Fixture clears the view";
    EXPECT_NE(shell_test::LogText(*window).toStdString().find("Integrity check: Failed"), std::string::npos);

    // Hidden from a limited user, and refused when reached all the same.
    window->findChild<QAction*>(QStringLiteral("mActionIntegrityTestCloud"))->trigger();
    EXPECT_NE(shell_test::LogText(*window).toStdString().find("Only administrators may use this command"),
              std::string::npos);
}

// The program is ended (SIGTERM, SIGINT, SIGHUP from the desktop session, or
// an exit() on the window's thread) while Upload Cef checks a CEF file,
// converts its fixtures, asks for a manufacturer name the server does not
// know, or sends, in child processes of this program running the whole
// program: the read stops at its next step, no box is asked any more, no
// further request goes out, and the workspace is saved as the program ends.
class AppMainWindowCefUploadEndTest : public shell_test::ShellTest {
protected:
    static constexpr char kChildVariable[] = "VELMORA_CEF_UPLOAD_END_CHILD";

    // In the child: counts what the program did after the ending into the report.
    void RunToBeEnded(QString const& when, int signal, QString const& reportPath);
};

// Answers the file dialog with the file, counts the Manufacturer Name boxes
// and tells of each as it shows.
class WindowWatch : public QObject {
public:
    WindowWatch(QString path, std::function<void(QWidget&)> onBox)
        : mPath(std::move(path)), mOnBox(std::move(onBox))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~WindowWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    int boxes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || widget == nullptr || !widget->isWindow())
            return false;
        if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
            QTimer::singleShot(0, dialog, [this, dialog] {
                dialog->setDirectory(QFileInfo(mPath).path());
                dialog->selectFile(mPath);
                static_cast<QDialog*>(dialog)->accept();
            });
        } else if (widget->windowTitle() == QLatin1String("Manufacturer Name")) {
            ++boxes;
            mOnBox(*widget);
        }
        return false;
    }

private:
    QString mPath;
    std::function<void(QWidget&)> mOnBox;
};

// Fixtures of two makers the server does not know, or of one it knows; for a
// read, with notes enough for a read that reports its progress many times.
void WriteUploadFile(QString const& path, bool forARead, bool knownMaker)
{
    QStringList fixtures;
    for (int index = 0; index < (forARead ? 600 : 20); ++index) {
        QString const maker =
            knownMaker ? QStringLiteral("Acme") : QStringLiteral("Maker %1").arg(index % 2 == 0 ? 'A' : 'B');
        QString fixture = cef_test::DimmerFixture(
            QStringLiteral(
                R"(Identifier="{%1-4E5F-6071-8293-A4B5C6D7E8F9}" Version="1" Brand="%2" Name="F%3")")
                .arg(QString::number(0x10000000 + index, 16).toUpper(), maker)
                .arg(index));
        if (forARead)
            fixture.insert(fixture.lastIndexOf(QStringLiteral("</Fixture>")),
                           QStringLiteral("<Notes>%1</Notes>").arg(QString(8000, QLatin1Char('n'))));
        fixtures << fixture;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cef_test::Document(fixtures).toUtf8());
}

size_t SavedFixtures(QString const& workspacePath)
{
    QFile workspace(workspacePath);
    if (!workspace.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = workspace.readAll();
    return lxe::WorkspaceFile::Decode(bytes.constData(), bytes.size()).mClasses.size();
}

// What the child saw, written after its run with the workspace's fixtures;
// or as an exit() begins (the program ends the process once it has saved),
// with the folders its parent reads the workspace from and removes.
struct EndSeen {
    std::string reportPath;
    std::string workspacePath;
    std::string dataFolder;
    int reports = 0;
    int boxes = 0;
    int requests = 0; // the upload's requests the server received
    int reportsAtEnd = -1;
    int boxesAtEnd = -1;
    int requestsAtEnd = -1;
    std::chrono::steady_clock::time_point endedAt;

    void Write(int code, bool saved) const
    {
        if (saved) {
            // Told, not checked: the time depends on the machine's load.
            std::printf("ended %lld ms after the ending began\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - endedAt)
                                                   .count()));
        }
        FILE* report = std::fopen(reportPath.c_str(), "w");
        if (report == nullptr)
            return;
        std::fprintf(report, "ended %d\n", reportsAtEnd >= 0 ? 1 : 0);
        std::fprintf(report, "reports after %d\n", reports - reportsAtEnd);
        std::fprintf(report, "boxes after %d\n", boxes - boxesAtEnd);
        std::fprintf(report, "requests at the end %d\n", requestsAtEnd);
        std::fprintf(report, "requests after %d\n", requests - requestsAtEnd);
        if (saved)
            std::fprintf(report, "saved %d\n", int(SavedFixtures(QString::fromStdString(workspacePath))));
        else
            std::fprintf(report, "workspace %s\ndata %s\n", workspacePath.c_str(), dataFolder.c_str());
        std::fprintf(report, "exit code %d\n", code);
        std::fclose(report);
    }
};
EndSeen gEndSeen;

void AppMainWindowCefUploadEndTest::RunToBeEnded(QString const& when, int signal, QString const& reportPath)
{
    StoreEmail(QStringLiteral("admin@tolmiragroup.com"));
    GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", true);
    GlobalSettings::setValue<int>("FixtureCloudServerIndex", CloudServer::Dev);
    shell_test::Server& server = ServerAt(CloudServer::Dev);
    server.Model().AddManufacturer(QStringLiteral("Acme"));
    const bool sending = when == QLatin1String("send");
    // The first fixture's request stays unanswered: the upload is under way.
    if (sending)
        server.Https().AddFault("/index.php/fixtureclass/add", ks::test::Fault::NoAnswer());
    const QString path = DataPath(QStringLiteral("library.cef"));
    WriteUploadFile(path, when == QLatin1String("check") || when == QLatin1String("convert"), sending);

    EndSeen& seen = gEndSeen;
    seen.reportPath = reportPath.toStdString();
    seen.workspacePath = WorkspacePath().toStdString();
    seen.dataFolder = DataPath(QString()).toStdString();
    std::unique_ptr<WindowWatch> watch;
    const auto end = [&seen, &watch, signal] {
        if (seen.reportsAtEnd >= 0)
            return;
        seen.reportsAtEnd = seen.reports;
        seen.boxesAtEnd = watch->boxes;
        seen.requestsAtEnd = seen.requests;
        seen.endedAt = std::chrono::steady_clock::now();
        if (signal == 0) {
            seen.Write(0, false);
            std::exit(0);
        }
        std::raise(signal);
    };
    watch = std::make_unique<WindowWatch>(path, [&](QWidget& box) {
        seen.boxes = watch->boxes;
        // Ended once the box waits in its own event loop.
        if (when == QLatin1String("ask"))
            QTimer::singleShot(0, &box, end);
    });
    QTimer requests;
    QObject::connect(&requests, &QTimer::timeout, [&] {
        const std::vector<std::string> sent = cloud_cmd_test::UploadRequests(server.Https());
        seen.requests = int(sent.size());
        if (sending && !sent.empty() && sent.back() == "fixtureclass/add")
            end();
    });
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<AppMainWindow*>(widget);
            if (window == nullptr || window->GetFixtureLibraryPanel() == nullptr
                || !window->GetFixtureLibrary().ManufacturerExistsCloud(QStringLiteral("Acme")))
                continue;
            driver.stop();
            requests.start(10);
            shell_test::Action(*window, "mActionNew")->trigger();
            for (QProgressBar* bar : window->findChildren<QProgressBar*>())
                QObject::connect(bar, &QProgressBar::valueChanged, [&, end](int value) {
                    ++seen.reports;
                    // The bar starts at 0; the check is the first half of the read.
                    if ((when == QLatin1String("check") && value > 0 && value < 500)
                        || (when == QLatin1String("convert") && value >= 500))
                        end();
                });
            shell_test::Action(*window, "mActionUploadCef")->trigger();
            return;
        }
    });
    driver.start(20);
    velmora::RunOptions options;
    options.shell = Options();
    options.startFramework = false;
    const int code = velmora::run(*qApp, options);
    seen.requests = int(cloud_cmd_test::UploadRequests(server.Https()).size());
    seen.Write(code, true);
}

TEST_F(AppMainWindowCefUploadEndTest, Child)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "run as a child by the other tests of its suite";
    const QStringList parts = qEnvironmentVariable(kChildVariable).split(QLatin1Char('|'));
    RunToBeEnded(parts.value(0), parts.value(1).toInt(), parts.value(2));
}

std::map<std::string, QString> ReadReport(QString const& path)
{
    std::map<std::string, QString> seen;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return seen;
    for (QByteArray const& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        const int space = text.indexOf(QLatin1Char('/')) > 0 ? text.indexOf(' ') : text.lastIndexOf(' ');
        if (space > 0)
            seen[text.left(space).toStdString()] = text.mid(space + 1);
    }
    return seen;
}

TEST_F(AppMainWindowCefUploadEndTest, AnEndWhileUploadCefReadsAsksOrSendsStopsThereAndSaves)
{
    struct Ending {
        char const* name;
        char const* when;
        int signal; // 0: exit() on the window's thread
    };
    const Ending endings[] = {
        {"SIGTERM while the file is checked", "check", SIGTERM},
        {"SIGINT while its fixtures are converted", "convert", SIGINT},
        {"SIGHUP in the Manufacturer Name box", "ask", SIGHUP},
        {"SIGTERM while it sends", "send", SIGTERM},
        {"exit() while the file is checked", "check", 0},
        {"exit() in the Manufacturer Name box", "ask", 0},
        {"exit() while it sends", "send", 0},
    };
    for (Ending const& ending : endings) {
        SCOPED_TRACE(ending.name);
        const QString reportPath =
            DataPath(QStringLiteral("%1-%2.report").arg(QLatin1String(ending.when)).arg(ending.signal));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(
            kChildVariable,
            QStringLiteral("%1|%2|%3").arg(QLatin1String(ending.when)).arg(ending.signal).arg(reportPath));
        // An exit() leaves live objects behind on purpose.
        if (ending.signal == 0)
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               environment.value(QStringLiteral("ASAN_OPTIONS"))
                                   + QStringLiteral(":detect_leaks=0"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=AppMainWindowCefUploadEndTest.Child")});
        ASSERT_TRUE(child.waitForFinished(300000));
        const QByteArray output = child.readAll();
        std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << "the child's own checks failed, or it crashed";
        // A thread that crashes while the process ends may not change its status.
        EXPECT_FALSE(output.contains("DEADLYSIGNAL")) << "a thread crashed as the program ended";
        std::map<std::string, QString> seen = ReadReport(reportPath);
        EXPECT_EQ(seen["ended"].toInt(), 1);
        EXPECT_EQ(seen["reports after"].toInt(), 0) << "the read went on after the ending";
        EXPECT_EQ(seen["boxes after"].toInt(), 0) << "a box was asked after the ending";
        // The maker's, then the first fixture's, unanswered.
        EXPECT_EQ(seen["requests at the end"].toInt(), std::strcmp(ending.when, "send") == 0 ? 2 : 0);
        EXPECT_EQ(seen["requests after"].toInt(), 0) << "the upload went on after the ending";
        EXPECT_EQ(seen["exit code"].toInt(), 0);
        if (ending.signal == 0) {
            seen["saved"] = QString::number(SavedFixtures(seen["workspace"]));
            QDir(seen["data"]).removeRecursively();
        }
        EXPECT_EQ(seen["saved"].toInt(), 1) << "the new fixture is in the workspace";
    }
}

} // namespace
