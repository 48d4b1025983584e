// The main window's Fixtures and Cloud menus reach the cloud commands and the
// integrity scan, with the window's selection, output view and rights; and
// the whole program, ended while Upload Cef reads or asks, ends at once.

#include "AppMainWindowTestUtil.h"
#include "CloudCommandsTestUtil.h"

#include "KSFixtureLib/CefFixtureTestUtil.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "source/AppRun.h"
#include "source/OutputWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QProcess>
#include <QProgressBar>

#include <csignal>
#include <cstdio>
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

// The desktop session ends the program (SIGTERM, SIGINT, SIGHUP) while Upload
// Cef checks a CEF file, converts its fixtures, or asks for a manufacturer
// name the server does not know, in child processes of this program running
// the whole program: the read stops at its next step, no box is asked any
// more, nothing is sent, and the workspace is saved as the program ends.
class AppMainWindowCefUploadEndTest : public shell_test::ShellTest {
protected:
    static constexpr char kChildVariable[] = "VELMORA_CEF_UPLOAD_END_CHILD";

    // In the child: counts what the program did after the signal into the report.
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

// Fixtures of two makers the server does not know; for a read, with notes
// enough for a read that reports its progress many times.
void WriteUnknownMakersFile(QString const& path, bool forARead)
{
    QStringList fixtures;
    for (int index = 0; index < (forARead ? 600 : 20); ++index) {
        QString fixture = cef_test::DimmerFixture(
            QStringLiteral(
                R"(Identifier="{%1-4E5F-6071-8293-A4B5C6D7E8F9}" Version="1" Brand="Maker %2" Name="F%3")")
                .arg(QString::number(0x10000000 + index, 16).toUpper())
                .arg(index % 2 == 0 ? QLatin1Char('A') : QLatin1Char('B'))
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

void AppMainWindowCefUploadEndTest::RunToBeEnded(QString const& when, int signal, QString const& reportPath)
{
    StoreEmail(QStringLiteral("admin@tolmiragroup.com"));
    GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", true);
    GlobalSettings::setValue<int>("FixtureCloudServerIndex", CloudServer::Dev);
    ServerAt(CloudServer::Dev).Model().AddManufacturer(QStringLiteral("Acme"));
    const QString path = DataPath(QStringLiteral("library.cef"));
    WriteUnknownMakersFile(path, when != QLatin1String("ask"));

    int reports = 0;
    int reportsAtSignal = -1;
    int boxesAtSignal = -1;
    QElapsedTimer sinceSignal;
    std::unique_ptr<WindowWatch> watch;
    const auto end = [&] {
        if (reportsAtSignal >= 0)
            return;
        reportsAtSignal = reports;
        boxesAtSignal = watch->boxes;
        sinceSignal.start();
        std::raise(signal);
    };
    watch = std::make_unique<WindowWatch>(path, [&](QWidget& box) {
        // Raised once the box waits in its own event loop.
        if (when == QLatin1String("ask"))
            QTimer::singleShot(0, &box, end);
    });
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<AppMainWindow*>(widget);
            if (window == nullptr || window->GetFixtureLibraryPanel() == nullptr
                || !window->GetFixtureLibrary().ManufacturerExistsCloud(QStringLiteral("Acme")))
                continue;
            driver.stop();
            shell_test::Action(*window, "mActionNew")->trigger();
            for (QProgressBar* bar : window->findChildren<QProgressBar*>())
                QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
                    ++reports;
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
    const qint64 endedAfterMs = sinceSignal.isValid() ? sinceSignal.elapsed() : -1;

    QFile workspace(WorkspacePath());
    ASSERT_TRUE(workspace.open(QIODevice::ReadOnly));
    const QByteArray bytes = workspace.readAll();
    const lxe::WorkspaceFileContent saved = lxe::WorkspaceFile::Decode(bytes.constData(), bytes.size());
    FILE* report = std::fopen(reportPath.toLocal8Bit().constData(), "w");
    ASSERT_NE(report, nullptr);
    std::fprintf(report, "signalled %d\n", reportsAtSignal >= 0 ? 1 : 0);
    std::fprintf(report, "reports after %d\n", reports - reportsAtSignal);
    std::fprintf(report, "boxes after %d\n", watch->boxes - boxesAtSignal);
    std::fprintf(
        report, "sent %d\n", int(cloud_cmd_test::UploadRequests(ServerAt(CloudServer::Dev).Https()).size()));
    std::fprintf(report, "saved %d\n", int(saved.mClasses.size()));
    std::fprintf(report, "exit code %d\n", code);
    std::fprintf(report, "ms to the end %lld\n", static_cast<long long>(endedAfterMs));
    std::fclose(report);
}

TEST_F(AppMainWindowCefUploadEndTest, Child)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "run as a child by the other tests of its suite";
    const QStringList parts = qEnvironmentVariable(kChildVariable).split(QLatin1Char('|'));
    RunToBeEnded(parts.value(0), parts.value(1).toInt(), parts.value(2));
}

std::map<std::string, int> ReadReport(QString const& path)
{
    std::map<std::string, int> seen;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return seen;
    for (QByteArray const& line : file.readAll().split('\n')) {
        const int space = line.lastIndexOf(' ');
        if (space > 0)
            seen[line.left(space).toStdString()] = line.mid(space + 1).toInt();
    }
    return seen;
}

TEST_F(AppMainWindowCefUploadEndTest, AnEndWhileUploadCefReadsOrAsksStopsThereAndSaves)
{
    struct Ending {
        char const* name;
        char const* when;
        int signal;
    };
    const Ending endings[] = {
        {"SIGTERM while the file is checked", "check", SIGTERM},
        {"SIGINT while its fixtures are converted", "convert", SIGINT},
        {"SIGHUP in the Manufacturer Name box", "ask", SIGHUP},
    };
    for (Ending const& ending : endings) {
        SCOPED_TRACE(ending.name);
        const QString reportPath = DataPath(QString::fromLatin1(ending.when) + QStringLiteral(".report"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(
            kChildVariable,
            QStringLiteral("%1|%2|%3").arg(QLatin1String(ending.when)).arg(ending.signal).arg(reportPath));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=AppMainWindowCefUploadEndTest.Child")});
        ASSERT_TRUE(child.waitForFinished(300000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << "the child's own checks failed";
        std::map<std::string, int> seen = ReadReport(reportPath);
        EXPECT_EQ(seen["signalled"], 1);
        EXPECT_EQ(seen["reports after"], 0) << "the read went on after the signal";
        EXPECT_EQ(seen["boxes after"], 0) << "a box was asked after the signal";
        EXPECT_EQ(seen["sent"], 0);
        EXPECT_EQ(seen["saved"], 1) << "the new fixture is in the workspace";
        EXPECT_EQ(seen["exit code"], 0);
        // Told, not checked: the time depends on the machine's load.
        std::printf("%s: ended %d ms after the signal\n", ending.name, seen["ms to the end"]);
    }
}

} // namespace
