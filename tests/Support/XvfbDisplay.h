#pragma once

// A real X server of the test's own (Xvfb, on a free display it picks) with a
// window manager (openbox), for a child process whose subject needs a real
// screen: its size, focus, or the display going away under it (Stop).

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace ks::test {

class XvfbDisplay {
public:
    explicit XvfbDisplay(QString const& screen = QStringLiteral("1024x600x24"))
    {
        // The server writes its display number once it takes connections.
        mServer.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"),
                       QStringLiteral("1"),
                       QStringLiteral("-screen"),
                       QStringLiteral("0"),
                       screen,
                       QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        QByteArray number;
        while (!number.contains('\n') && mServer.waitForReadyRead(30000))
            number += mServer.readAllStandardOutput();
        if (!number.contains('\n'))
            return;
        mName = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), mName);
        mManager.setProcessEnvironment(environment);
        mManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!mManager.waitForStarted(30000))
            mName.clear();
    }
    ~XvfbDisplay()
    {
        End(mManager);
        End(mServer);
    }
    XvfbDisplay(XvfbDisplay const&) = delete;
    XvfbDisplay& operator=(XvfbDisplay const&) = delete;

    // ":N", or empty when the server or the window manager did not start.
    QString Name() const { return mName; }

    // The environment of a child that shows its windows on this display.
    QProcessEnvironment ChildEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), mName);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return environment;
    }

    // Ends the server, as a crash or the end of a session does, and waits for it.
    void Stop() { End(mServer); }

private:
    static void End(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(30000);
        }
    }

    QProcess mServer;
    QProcess mManager;
    QString mName;
};

} // namespace ks::test
