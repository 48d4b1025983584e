#pragma once

// Runs one case of this test program in a child process on a real X server
// (Xvfb, through xvfb-run) with a window manager (openbox) started first: for
// what the offscreen platform cannot show, such as frames, activation or a
// window minimised and restored. The child writes what it saw to a report the
// parent reads, so a case that did not run cannot pass.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>

namespace ks::test {

// Set in the child only, to the path of its report.
constexpr char kDesktopChildReport[] = "KS_DESKTOP_CHILD_REPORT";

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

struct DesktopRun {
    int exitCode = -1; // -1 when the child did not end by itself
    QString report;
};

// Runs the case ("Suite.Case") in a child on a 1024 x 600 desktop.
inline DesktopRun RunOnDesktop(QString const& testCase, int timeoutMs = 120000)
{
    QTemporaryDir folder;
    const QString reportPath = folder.filePath(QStringLiteral("report.txt"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kDesktopChildReport), reportPath);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The case starts once the window manager has announced itself (Qt reads
    // what it supports at the connection), and it ends before its display does.
    const QString script =
        QStringLiteral("openbox --sm-disable & wm=$!; tries=0;"
                       " until obxprop --root | grep -q '^_NET_SUPPORTING_WM_CHECK'; do"
                       "   tries=$((tries + 1)); if [ $tries -gt 300 ]; then kill $wm; exit 3; fi; sleep 0.1;"
                       " done;"
                       " \"$@\"; code=$?; kill $wm; wait $wm; exit $code");
    // A session of its own: a child that does not end goes with its display and window manager.
    child.start(QStringLiteral("setsid"),
                {QStringLiteral("xvfb-run"),
                 QStringLiteral("-a"),
                 QStringLiteral("-s"),
                 QStringLiteral("-screen 0 1024x600x24"),
                 QStringLiteral("sh"),
                 QStringLiteral("-c"),
                 script,
                 QStringLiteral("sh"),
                 QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=") + testCase});
    DesktopRun run;
    if (!child.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << "the desktop child of " << testCase.toStdString() << " did not end";
        ::kill(-pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
    } else if (child.exitStatus() == QProcess::NormalExit) {
        run.exitCode = child.exitCode();
    }
    QFile report(reportPath);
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
