#pragma once

// Data and configuration folders of a signed-in user whose workspace holds the
// given number of realistic fixtures (RealisticWorkspace.h), with the server
// caches in place and servers that do not answer, for benchmarks that run the
// program as a child.

#include "RealisticWorkspace.h"

#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/LocalFixtureDB.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace ks::bench {

inline void WriteFile(QString const& path, QByteArray const& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

class SignedInHome {
public:
    static constexpr char kUnreachable[] = "127.0.0.1:1";

    explicit SignedInHome(int fixtures)
    {
        qputenv("XDG_DATA_HOME", mData.path().toUtf8());
        {
            lxe::LocalFixtureDB cache(
                lxe::KSFixtureLib::BuildLocalDBFileName(QString::fromLatin1(kUnreachable)));
        }
        StoreRealisticWorkspace(fixtures);
        WriteFile(mConfig.path() + "/TolmiraGroup/VelmoraAccount.ini", "[General]\nemail=bench@example.com\n");
        WriteFile(mConfig.path() + "/TolmiraGroup/Velmora.conf",
                  QByteArray("[General]\nProductionServerHost=") + kUnreachable + "\nPublicServerHost="
                      + kUnreachable + "\nDevServerHost=" + kUnreachable + "\n");
    }

    QString DataPath() const { return mData.path(); }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", mData.path());
        environment.insert("XDG_CONFIG_HOME", mConfig.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", mData.path());
        return environment;
    }

private:
    QTemporaryDir mData;
    QTemporaryDir mConfig;
};

} // namespace ks::bench
