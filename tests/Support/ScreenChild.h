#pragma once

// Runs cases of this test program again in a child on a real X screen with a
// window manager: xvfb-run picks a free display, openbox frames the windows,
// and the child runs the given disabled cases (DISABLED_ keeps them out of
// the ordinary runs). The window manager's configuration file, whose title
// font decides the frame's height, is passed to the child as
// VELMORA_OPENBOX_CONFIG; WriteOpenboxConfig changes it, and the child tells
// the running openbox to read it again.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ks::test {

inline constexpr char kOpenboxConfigVariable[] = "VELMORA_OPENBOX_CONFIG";

// A configuration whose window titles are set in DejaVu Sans of that size.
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

// The child's own side: has openbox read its configuration again.
inline bool ReconfigureOpenbox()
{
    return QProcess::execute(QStringLiteral("openbox"), {QStringLiteral("--reconfigure")}) == 0;
}

struct ScreenChildResult {
    int exitCode = -1;
    // The cases that ran to the end (not skipped), and the child's output.
    int completed = 0;
    QString output;
};

// Runs the cases of the filter (with their DISABLED_ prefix) on a screen of
// that size, the title font of the window manager at titlePointSize.
inline ScreenChildResult RunOnScreen(QString const& filter, QString const& screen, int titlePointSize,
                                     int timeoutSeconds = 300)
{
    QTemporaryDir folder;
    const QString dir = folder.path();
    const QString config = dir + QStringLiteral("/rc.xml");
    EXPECT_TRUE(WriteOpenboxConfig(config, titlePointSize));
    const QString script = dir + QStringLiteral("/child.sh");
    {
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // openbox runs the script once it manages the screen, and ends with it.
        // Without shared memory and GL, whose file descriptors and locks pass
        // through X libraries that ThreadSanitizer cannot see into.
        file.write(
            "#!/bin/sh\n"
            "QT_QPA_PLATFORM=xcb QT_XCB_NO_MITSHM=1 QT_XCB_GL_INTEGRATION=none timeout -k 10 "
            + QByteArray::number(timeoutSeconds - 30)
            + " \"$1\" "
              "--gtest_also_run_disabled_tests --gtest_filter=\"$2\" --gtest_output=\"json:$3/result.json\" "
              "> \"$3/output.txt\" 2>&1\n"
              "echo $? > \"$3/exit\"\n"
              "openbox --exit\n");
    }
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString startup =
        QStringLiteral("%1 %2 %3 %4").arg(script, QCoreApplication::applicationFilePath(), filter, dir);
    QProcess xvfb;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kOpenboxConfigVariable), config);
    xvfb.setProcessEnvironment(environment);
    xvfb.setProcessChannelMode(QProcess::MergedChannels);
    xvfb.start(QStringLiteral("xvfb-run"),
               {QStringLiteral("-a"),
                QStringLiteral("-s"),
                QStringLiteral("-screen 0 %1x24").arg(screen),
                QStringLiteral("openbox"),
                QStringLiteral("--config-file"),
                config,
                QStringLiteral("--startup"),
                startup});
    EXPECT_TRUE(xvfb.waitForStarted(10000)) << "xvfb-run and openbox come from scripts/packages.txt";
    EXPECT_TRUE(xvfb.waitForFinished(timeoutSeconds * 1000));
    ScreenChildResult result;
    QFile output(dir + QStringLiteral("/output.txt"));
    if (output.open(QIODevice::ReadOnly))
        result.output = QString::fromLocal8Bit(output.readAll());
    result.output += QString::fromLocal8Bit(xvfb.readAll());
    QFile exitFile(dir + QStringLiteral("/exit"));
    if (exitFile.open(QIODevice::ReadOnly))
        result.exitCode = exitFile.readAll().trimmed().toInt();
    QFile json(dir + QStringLiteral("/result.json"));
    if (json.open(QIODevice::ReadOnly))
        for (const QJsonValue suite :
             QJsonDocument::fromJson(json.readAll()).object().value("testsuites").toArray())
            for (const QJsonValue test : suite.toObject().value("testsuite").toArray())
                result.completed +=
                    test.toObject().value("result").toString() == QLatin1String("COMPLETED") ? 1 : 0;
    return result;
}

} // namespace ks::test
