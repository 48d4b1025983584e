// What a start tells of the recovery files of earlier runs: however many
// there are, one message in the Status Output (one beep) with their count,
// their folders and the newest by name, and a box of the same size the first
// time they are found.

#include "source/WorkspaceRecovery.h"
#include "KSFixtureLib/CloudDBInterface.h"
#include "utils/Settings.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the program tells the user, as the window's message log gets it.
class RecordedLog : public lxe::MessageLog {
public:
    struct Entry {
        std::string text;
        bool isError;
        bool toStatusBar;
    };

    void AddString(std::string const& text, bool isError, bool toStatusBar) override
    {
        entries.push_back({text, isError, toStatusBar});
    }

    std::vector<Entry> entries;
};

class WorkspaceRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mOldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", mData.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mConfig.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mConfig.path());
        Forget();
    }

    void TearDown() override
    {
        Forget();
        qputenv("XDG_DATA_HOME", mOldData);
    }

    static void Forget()
    {
        GlobalSettings::removeValue("WorkspaceRecoveryFiles");
        GlobalSettings::removeValue("WorkspaceRecoveryFilesShown");
    }

    // Files of earlier runs in the data root, a minute apart, the last the newest.
    QStringList PlantRecoveryFiles(int count) const
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QDateTime first(QDate(2024, 1, 2), QTime(3, 4, 5));
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QDateTime made = first.addSecs(60 * i);
            const QString path = folder + "/Workspace.recovered-" + made.toString("yyyyMMdd-HHmmss") + ".db";
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[]");
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            EXPECT_TRUE(file.setFileTime(made, QFileDevice::FileModificationTime));
            paths << path;
        }
        return paths;
    }

    // A start's report, and the box it opens once the event loop runs.
    QString Report(RecordedLog& log, QWidget& window) const
    {
        velmora::ReportWorkspaceRecovery(log, window);
        QApplication::processEvents();
        QString shown;
        for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
            shown += box->text() + '\n' + box->informativeText();
            delete box;
        }
        return shown;
    }

    QTemporaryDir mData;
    QTemporaryDir mConfig;
    QByteArray mOldData;
};

// 2,000 files, as a user whose session ended unsaved again and again has:
// each start tells of them in one message, the first in one box as well,
// each naming the newest few and the folder, and neither grows with them.
TEST_F(WorkspaceRecoveryTest, TwoThousandRecoveryFilesAreToldOfInOneMessage)
{
    constexpr int kFiles = 2000;
    constexpr int kLongestText = 1500;
    const QStringList planted = PlantRecoveryFiles(kFiles);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QWidget window;
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "the first start" : "a later start");
        RecordedLog log;
        const QString box = Report(log, window);
        ASSERT_EQ(log.entries.size(), 1u);
        const RecordedLog::Entry& said = log.entries.front();
        EXPECT_TRUE(said.isError) << "the one beep";
        EXPECT_FALSE(said.toStatusBar);
        const QString text = QString::fromStdString(said.text);
        EXPECT_LT(text.size(), kLongestText) << said.text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("%1 recovery files").arg(kFiles))) << said.text;
        EXPECT_TRUE(text.contains(folder + QStringLiteral(" (%1)").arg(kFiles))) << said.text;
        for (int newest = kFiles - 5; newest < kFiles; ++newest)
            EXPECT_TRUE(text.contains(planted.at(newest))) << said.text;
        EXPECT_FALSE(text.contains(planted.at(kFiles - 6))) << said.text;
        EXPECT_EQ(box.isEmpty(), !first);
        if (first) {
            EXPECT_LT(box.size(), kLongestText) << box.toStdString();
            EXPECT_TRUE(box.contains(planted.back())) << box.toStdString();
            EXPECT_TRUE(box.startsWith(QStringLiteral("%1 recovery files").arg(kFiles))) << box.toStdString();
        }
    }
}

// Only the names the program writes are recovery files: one that differs in
// letter case is a file of the user's own, which no start tells of.
TEST_F(WorkspaceRecoveryTest, OnlyNamesInTheProgramsOwnCaseAreRecoveryFiles)
{
    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"Workspace.recovered-20240102-030405.db", true},
        {"Workspace.recovereD-1.db", false},
        {"workspace.recovered-20240102-030405.db", false},
        {"Workspace.recovered-20240102-030405.DB", false},
    };
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const Case& c : cases) {
        QFile file(folder + "/" + c.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[]");
    }
    QWidget window;
    RecordedLog log;
    Report(log, window);
    ASSERT_EQ(log.entries.size(), 1u);
    const QString text = QString::fromStdString(log.entries.front().text);
    for (const Case& c : cases)
        EXPECT_EQ(text.contains(folder + "/" + c.name), c.found)
            << c.name << ": " << log.entries.front().text;
}

} // namespace
