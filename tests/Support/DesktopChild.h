#pragma once

// Runs cases of this test program again in a child process on a real X server
// (Xvfb on a free display, through xvfb-run) with a window manager (openbox):
// for what the offscreen platform cannot show, such as frames, the screen's
// size, activation or a window minimised and restored. The cases start once
// openbox has announced itself, and the child runs in a session of its own,
// ended whole when it does not finish. Its cases write what they saw to a
// report; the parent fails unless the child ended well and every case of the
// filter ran to its end (a case that skipped or never started cannot pass).

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>

namespace ks::test {

// Set in the child only: the path of its report.
inline constexpr char kDesktopChildReport[] = "KS_DESKTOP_CHILD_REPORT";

inline bool IsDesktopChild()
{
    return !qEnvironmentVariableIsEmpty(kDesktopChildReport);
}

// In the child: one line for the parent.
inline void ReportToParent(QString const& line)
{
    QFile report(qEnvironmentVariable(kDesktopChildReport));
    if (report.open(QIODevice::Append))
        report.write((line + QLatin1Char('\n')).toUtf8());
}

// A configuration whose window titles are set in DejaVu Sans of that size (the
// title font decides the frame's height).
inline bool WriteOpenboxConfig(QString const& path, int titlePointSize)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray size = QByteArray::number(titlePointSize);
    QByteArray fonts;
    for (const char* place : {"ActiveWindow", "InactiveWindow"})
        fonts += QByteArray("<font place=\"") + place + "\"><name>DejaVu Sans</name><size>" + size
            + "</size></font>";
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><theme>"
               + fonts + "</theme></openbox_config>\n");
    return file.error() == QFileDevice::NoError;
}

// How a desktop child is to end.
enum class ChildEnd {
    kCasesWhole, // with 0, every case of the filter run to its end
    kByItsCase, // its case ends the process (its display gone): it need only end in time
};

struct DesktopRun {
    int exitCode = -1; // -1 when the child did not end by itself, -2 when it did not start
    int completed = 0; // the cases that ran to their end (not skipped)
    QString report; // the lines of ReportToParent
    QString output; // its standard output and error
};

namespace desktop_child {

// Run by xvfb-run as "sh -c script sh CONFIG PROGRAM ARGS...". Qt reads what
// the window manager supports as it connects, so the cases start once openbox
// has announced itself (starting both together was flaky), and they end
// before their display does.
inline constexpr char kScript[] =
    "config=$1; shift; openbox --sm-disable --config-file \"$config\" & wm=$!; tries=0;"
    " until obxprop --root 2>/dev/null | grep -q '^_NET_SUPPORTING_WM_CHECK'; do"
    "   tries=$((tries + 1));"
    "   if [ $tries -gt 300 ] || ! kill -0 $wm 2>/dev/null; then"
    "     echo 'openbox did not start' >&2; kill $wm 2>/dev/null; exit 3; fi;"
    "   sleep 0.1;"
    " done;"
    " \"$@\"; code=$?; kill $wm; wait $wm; exit $code";

inline QProcessEnvironment Environment(QString const& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kDesktopChildReport), folder + QStringLiteral("/report.txt"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Without shared memory and GL, whose file descriptors and locks pass
    // through X libraries that ThreadSanitizer cannot see into.
    environment.insert(QStringLiteral("QT_XCB_NO_MITSHM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    return environment;
}

inline QStringList Arguments(QString const& filter, QSize screen, QString const& folder)
{
    return {QStringLiteral("xvfb-run"),
            QStringLiteral("-a"),
            QStringLiteral("-s"),
            QStringLiteral("-screen 0 %1x%2x24").arg(screen.width()).arg(screen.height()),
            QStringLiteral("sh"),
            QStringLiteral("-c"),
            QString::fromLatin1(kScript),
            QStringLiteral("sh"),
            folder + QStringLiteral("/rc.xml"),
            QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=") + filter,
            QStringLiteral("--gtest_output=json:") + folder + QStringLiteral("/result.json")};
}

// The exit code of a child that could not be started.
inline constexpr int kNotStarted = -2;

// Ends the child's session: its display and window manager too.
inline void EndSession(QProcess& child)
{
    const pid_t session = pid_t(child.processId());
    if (session <= 1)
        return; // never our own process group
    ::kill(-session, SIGTERM);
    if (!child.waitForFinished(5000)) {
        ::kill(-session, SIGKILL);
        child.waitForFinished();
    }
}

// Counts the cases of the child's result that ran to their end; names those
// that did not, or that failed.
inline int CountCompleted(QString const& resultPath, QStringList& unfinished)
{
    QFile file(resultPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int completed = 0;
    for (const QJsonValue suite :
         QJsonDocument::fromJson(file.readAll()).object().value("testsuites").toArray())
        for (const QJsonValue value : suite.toObject().value("testsuite").toArray()) {
            const QJsonObject test = value.toObject();
            const QString name =
                suite.toObject().value("name").toString() + QLatin1Char('.') + test.value("name").toString();
            if (test.value("result").toString() != QLatin1String("COMPLETED"))
                unfinished << name + QStringLiteral(" (") + test.value("result").toString()
                        + QLatin1Char(')');
            else if (!test.value("failures").toArray().isEmpty())
                unfinished << name + QStringLiteral(" (failed)");
            else
                ++completed;
        }
    return completed;
}

// Why the run fails, empty when the child ended well and ran its cases whole.
inline QString Fault(DesktopRun const& run, QStringList const& unfinished, ChildEnd end)
{
    if (run.exitCode == kNotStarted)
        return QStringLiteral(
            "did not start (setsid, xvfb-run, xauth and openbox come from scripts/packages.txt)");
    if (end == ChildEnd::kByItsCase)
        return {};
    if (run.exitCode != 0)
        return run.exitCode < 0 ? QStringLiteral("was ended by a signal")
                                : QStringLiteral("ended with %1").arg(run.exitCode);
    if (!unfinished.isEmpty())
        return QStringLiteral("did not run these to their end: ") + unfinished.join(QStringLiteral(", "));
    if (run.completed == 0)
        return QStringLiteral("ran no case");
    return {};
}

} // namespace desktop_child

// Runs the cases of the filter ("Suite.Case", or a pattern; DISABLED_ ones too,
// which keeps child-only cases out of the ordinary runs) in a child on a screen
// of that size, with openbox's window titles at titlePointSize. The child's
// output shows with any fault of the run.
inline DesktopRun RunOnDesktop(QString const& filter, QSize screen = QSize(1024, 600),
                               int titlePointSize = 10, int timeoutSeconds = 240,
                               ChildEnd end = ChildEnd::kCasesWhole)
{
    QTemporaryDir folder;
    const QProcessEnvironment environment = desktop_child::Environment(folder.path());
    EXPECT_TRUE(WriteOpenboxConfig(folder.filePath(QStringLiteral("rc.xml")), titlePointSize));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // A session of its own: a child that does not end goes with its display and window manager.
    child.start(QStringLiteral("setsid"), desktop_child::Arguments(filter, screen, folder.path()));
    DesktopRun run;
    if (!child.waitForStarted()) {
        run.exitCode = desktop_child::kNotStarted;
    } else if (!child.waitForFinished(timeoutSeconds * 1000)) {
        ADD_FAILURE() << "the desktop child of " << filter.toStdString() << " did not end within "
                      << timeoutSeconds << " s";
        desktop_child::EndSession(child);
    } else if (child.exitStatus() == QProcess::NormalExit) {
        run.exitCode = child.exitCode();
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    QStringList unfinished;
    run.completed = desktop_child::CountCompleted(folder.filePath(QStringLiteral("result.json")), unfinished);
    if (const QString fault = desktop_child::Fault(run, unfinished, end); !fault.isEmpty())
        ADD_FAILURE() << "the desktop child of " << filter.toStdString() << " " << fault.toStdString()
                      << ":\n"
                      << run.output.toStdString();
    QFile report(folder.filePath(QStringLiteral("report.txt")));
    if (report.open(QIODevice::ReadOnly))
        run.report = QString::fromUtf8(report.readAll());
    return run;
}

// In the child: true once the window manager has framed the window.
inline bool IsFramed(QWidget const& window)
{
    return window.windowHandle() != nullptr && window.windowHandle()->isExposed()
        && window.frameGeometry() != window.geometry();
}

} // namespace ks::test
