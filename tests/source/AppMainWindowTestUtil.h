#pragma once

// What the main window's tests share: data and configuration folders of the
// test's own, three fixture servers on loopback HTTPS (production, public,
// dev) that also serve the prebuilt cache, and a script of answers for the
// modal dialogs that open while the event loop runs.

#include "KSFixtureLib/CloudTestUtil.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "Support/FixtureServerModel.h"
#include "Support/HttpsTestServer.h"
#include "Support/TestPki.h"
#include "source/AppMainWindow.h"
#include "source/OutputWindow.h"
#include "tests/KSFixtureLib/LocalDBTestUtil.h"
#include "utils/Cloud.h"
#include "utils/Settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace shell_test {

inline QAction* Action(QWidget& window, const char* name)
{
    auto* action = window.findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
}

// Everything the Status Output shows.
inline QString LogText(AppMainWindow& window)
{
    return window.GetOutputWindow()->findChild<QTextEdit*>()->toPlainText();
}

// Presses the box's button of that text (a message box's, a progress box's);
// a box without it fails the test and is closed.
inline void PressButton(QWidget& box, const QString& text)
{
    for (QAbstractButton* button : box.findChildren<QAbstractButton*>())
        if (button->text().remove(QLatin1Char('&')) == text) {
            button->click();
            return;
        }
    auto* message = qobject_cast<QMessageBox*>(&box);
    ADD_FAILURE() << "no button " << text.toStdString() << " in " << box.windowTitle().toStdString() << ": "
                  << (message != nullptr ? message->text().toStdString() : std::string());
    box.close();
}

// Drags the data over the widget and drops it at the point, as a desktop drop does.
inline void DropOn(QWidget& target, QMimeData& data, QPoint point)
{
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &move);
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
}

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return cloud_test::WaitFor(condition, timeoutMs);
}

// Save Workspace, waited for: its file is written on a thread of its own
// while the window answers. Whether it saved.
inline bool SaveWorkspace(AppMainWindow& window)
{
    bool ended = false;
    bool saved = false;
    const QMetaObject::Connection watch =
        QObject::connect(&window, &AppMainWindow::WorkspaceSaved, &window, [&](bool ok) {
            ended = true;
            saved = ok;
        });
    // Saved at once where the window is closed.
    const bool started = window.OnSaveWorkspace();
    if (started && window.IsSavingWorkspace())
        EXPECT_TRUE(WaitFor([&] { return ended; }, 120000)) << "the save never ended";
    QObject::disconnect(watch);
    return ended ? saved : started;
}

// A valid prebuilt cache: one manufacturer, no fixtures.
inline QByteArray PrebuiltCache()
{
    localdb_test::CacheFolder folder;
    {
        lxe::LocalFixtureDB db(folder.Path());
        db.AppendManufacturer(1, CAF::String("Maker"));
    }
    {
        localdb_test::Probe probe(folder.Path());
        probe.Exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
    }
    QFile file(folder.Path());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// One fixture server; its cache download answers what the test sets.
class Server {
public:
    Server()
        : mHttps([this](const ks::test::HttpRequest& request) {
              if (request.path.endsWith("/kscloud.db")) {
                  mCacheOrder = ++Sequence();
                  std::lock_guard<std::mutex> lock(mMutex);
                  return mCacheAnswer;
              }
              return mModel.Handle(request);
          })
    {
        mCacheAnswer.status = 404;
    }

    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(mHttps.Port()); }
    ks::test::HttpsTestServer& Https() { return mHttps; }
    ks::test::FixtureServerModel& Model() { return mModel; }
    void SetCacheAnswer(ks::test::HttpResponse answer)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCacheAnswer = std::move(answer);
    }
    // When the cache was last asked for, in the order of all servers' cache requests.
    int CacheOrder() const { return mCacheOrder; }
    int CacheRequests() const
    {
        int count = 0;
        for (const ks::test::HttpRequest& request : mHttps.Log())
            count += request.path.endsWith("/kscloud.db") ? 1 : 0;
        return count;
    }

private:
    static std::atomic<int>& Sequence()
    {
        static std::atomic<int> sequence{0};
        return sequence;
    }

    std::mutex mMutex;
    std::atomic<int> mCacheOrder{0};
    ks::test::HttpResponse mCacheAnswer;
    ks::test::FixtureServerModel mModel;
    ks::test::HttpsTestServer mHttps;
};

// Answers the modal dialogs in the order they open. A dialog that opens with
// no answer left is rejected and fails the test; an answer that no dialog
// asked for within the timeout fails it too.
class ModalScript {
public:
    using Answer = std::function<void(QWidget&)>;

    ModalScript()
    {
        QObject::connect(&mPoll, &QTimer::timeout, [this] { Poll(); });
        mPoll.start(5);
        // A close or Change User waits for its save in a box once the write
        // outlasts a moment, as a loaded machine may make it.
        Allow(QStringLiteral("Saving the Workspace"));
    }
    ~ModalScript() { mPoll.stop(); }

    void Then(Answer answer) { mAnswers.push_back(std::move(answer)); }
    // Dialogs with this title (or another one allowed) are left to close
    // themselves; they are counted.
    void Allow(const QString& title) { mAllowed << title; }
    int AllowedSeen() const { return mAllowedSeen; }
    bool Done() const { return mAnswers.empty(); }
    int Answered() const { return mAnswered; }
    // Spins the event loop until every answer was used.
    bool WaitDone(int timeoutMs = 15000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!Done() && clock.elapsed() < timeoutMs)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return Done();
    }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || modal->property("scriptAnswered").toBool())
            return;
        modal->setProperty("scriptAnswered", true);
        if (mAllowed.contains(modal->windowTitle())) {
            ++mAllowedSeen;
            return;
        }
        if (mAnswers.empty()) {
            ADD_FAILURE() << "an unexpected dialog opened: " << modal->windowTitle().toStdString();
            modal->close();
            return;
        }
        Answer answer = std::move(mAnswers.front());
        mAnswers.pop_front();
        ++mAnswered;
        answer(*modal);
    }

    QTimer mPoll;
    std::deque<Answer> mAnswers;
    QStringList mAllowed;
    int mAllowedSeen = 0;
    int mAnswered = 0;
};

// The servers are made once per test suite; each test gets fresh folders.
class ShellTest : public ::testing::Test {
protected:
    static std::array<std::unique_ptr<Server>, 3>& Servers()
    {
        static std::array<std::unique_ptr<Server>, 3> servers;
        return servers;
    }
    static Server& ServerAt(int index) { return *Servers()[static_cast<std::size_t>(index)]; }

    static void SetUpTestSuite()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("TolmiraGroup"));
        QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
        for (auto& server : Servers())
            if (server == nullptr)
                server = std::make_unique<Server>();
    }

    // Ended with their suite, while Qt's TLS back end is still alive to free what they used.
    static void TearDownTestSuite()
    {
        for (auto& server : Servers())
            server.reset();
    }

    void SetUp() override
    {
        mOldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", mData.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mConfig.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mConfig.path());
        const char* keys[] = {"ProductionServerHost", "PublicServerHost", "DevServerHost"};
        for (int index = 0; index < 3; ++index) {
            ServerAt(index).SetCacheAnswer(NotFound());
            GlobalSettings::setValue<QString>(keys[index], ServerAt(index).Host());
        }
        GlobalSettings::setValue<int>("FixtureCloudServerIndex", CloudServer::Public);
        GlobalSettings::setValue<bool>("LocalAdministratorToolsNoServerRights", false);
        GlobalSettings::setValue<QString>("fixtureFilePath", mData.path());
    }

    void TearDown() override { qputenv("XDG_DATA_HOME", mOldData); }

    static ks::test::HttpResponse NotFound()
    {
        ks::test::HttpResponse answer;
        answer.status = 404;
        return answer;
    }

    ShellOptions Options() const
    {
        ShellOptions options;
        options.tls = ks::test::TestPki::Get().ClientConfiguration();
        options.accountFile = AccountFile();
        options.downloadTimeoutMs = 5000;
        options.updateUrl = QUrl(QStringLiteral("https://%1/notifications.json").arg(ServerAt(0).Host()));
        return options;
    }

    QString AccountFile() const { return mConfig.path() + QStringLiteral("/account.ini"); }

    void StoreEmail(const QString& email) const
    {
        QSettings account(AccountFile(), QSettings::IniFormat);
        account.setValue(QStringLiteral("email"), email);
        account.sync();
    }

    QString DataPath(const QString& relative) const { return mData.path() + QLatin1Char('/') + relative; }
    QString WorkspacePath() const
    {
        return DataPath(QStringLiteral("TolmiraGroup/FixtureLibrary/Workspace.db"));
    }

    // The classes, in order, as the workspace file.
    void StoreWorkspaceFile(std::vector<COMPtr<lxe::FixtureClass>> const& classes) const
    {
        utl::InterfaceArray<IFixtureClass> stored(32, 0, 32, true, true);
        for (COMPtr<lxe::FixtureClass> const& fixtureClass : classes)
            stored.Add(fixtureClass.Get());
        QDir().mkpath(QFileInfo(WorkspacePath()).absolutePath());
        QSaveFile file(WorkspacePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(lxe::WorkspaceFile::Encode(stored)));
        ASSERT_TRUE(file.commit());
    }

    // A window signed in with the stored address, connected to the servers.
    std::unique_ptr<AppMainWindow> SignedInWindow(const QString& email = QStringLiteral("user@example.com"))
    {
        StoreEmail(email);
        auto window = std::make_unique<AppMainWindow>(nullptr, Options());
        QElapsedTimer clock;
        clock.start();
        while (window->GetFixtureLibraryPanel() == nullptr && clock.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(window->GetEmail(), email);
        return window;
    }

    QTemporaryDir mData;
    QTemporaryDir mConfig;
    QByteArray mOldData;
};

} // namespace shell_test
