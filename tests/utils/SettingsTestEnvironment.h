#pragma once

// Settings and data folders of a test program: a temporary folder, set before
// the first settings or folder lookup (Qt keeps the paths it found first), with
// the application's names and a recording sink for the store's warnings.

#include "tests/utils/RecordingSink.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace settingstest {

class SettingsTestEnvironment {
public:
    static void Prepare()
    {
        static QTemporaryDir folder;
        const QByteArray root = folder.path().toUtf8();
        ::setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
        QCoreApplication::setOrganizationName("TolmiraGroup");
        QCoreApplication::setApplicationName("Velmora");
        Warnings();
    }

    static RecordingSink& Warnings()
    {
        static const std::shared_ptr<RecordingSink> sink = RecordingSink::InstallAsDefault();
        return *sink;
    }
};

} // namespace settingstest
