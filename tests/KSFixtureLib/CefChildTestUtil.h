/*
 * Starts the CefReadChild program on a file with a headroom and an optional hash seed, mode and
 * colour map. It waits up to five minutes, then gathers whether it crashed, its exit code, its
 * standard output lines and the peak size it reported.
 */
#pragma once

// Runs CefReadChild, the CEF reader in a process of its own built without
// sanitizers (CefReadChild.cpp says what it prints), and reads what it printed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace cef_test {

struct ChildOutcome {
    bool crashed = true;
    int exitCode = -1;
    // Split on '\n', so output ending in a line break leaves a final empty entry: "read 1\nX\n"
    // gives three lines.
    QStringList lines;
    long peakKiB = 0;
};

inline ChildOutcome RunReadChild(QString const& path, qint64 headroomKiB, QString const& hashSeed = {},
                                 QString const& mode = {}, QString const& colourMap = {})
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An empty seed keeps whatever QT_HASH_SEED this process already has.
    if (!hashSeed.isEmpty())
        environment.insert(QStringLiteral("QT_HASH_SEED"), hashSeed);
    child.setProcessEnvironment(environment);
    QStringList arguments{path, QString::number(headroomKiB)};
    // Both are positional arguments, so a colour map needs a mode before it.
    if (!mode.isEmpty())
        arguments << mode;
    if (!colourMap.isEmpty())
        arguments << colourMap;
    child.start(QStringLiteral(KS_CEF_READ_CHILD), arguments);
    EXPECT_TRUE(child.waitForFinished(300000)) << child.errorString().toStdString();
    ChildOutcome outcome;
    outcome.crashed = child.exitStatus() != QProcess::NormalExit;
    outcome.exitCode = child.exitCode();
    outcome.lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    QByteArray const peak = child.readAllStandardError().trimmed();
    // Standard error "peak 5120" gives 5120; anything not starting with "peak " gives 0.
    outcome.peakKiB = peak.startsWith("peak ") ? peak.mid(5).toLong() : 0;
    return outcome;
}

} // namespace cef_test
