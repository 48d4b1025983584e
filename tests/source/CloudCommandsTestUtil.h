/*
 * Builds the shared pieces of the cloud command tests: fixtures with a chosen manufacturer and
 * owner, rows seeded into a loopback server's model, and the add, update and remove requests read
 * back from a server's log. FakeHost implements CloudCommandHost over a real KSFixtureLib,
 * workspace tree, progress bar and stop button. It records what the commands ask of it (dialogs,
 * waits, saves, clears, filter rules) in public fields that tests set beforehand and inspect
 * afterwards. The usual order is to construct the host, call Connect against loopback servers
 * until the caches match, then AddNode to select a fixture before running a command. cloud stays
 * null until Connect, so commands run before it see no cloud.
 */
#pragma once

// What the cloud command tests share: a stand-in for the main window with a
// real library, workspace tree and status widgets, loopback fixture servers
// seeded with chosen classes, the upload requests of a server's log, and a
// the modal driver of tests/Support.

#include "WorkspaceSaveUtil.h"
#include "WorkspaceTestUtil.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/CloudTestUtil.h"
#include "KSFixtureLib/UploadTestUtil.h"
#include "Support/ModalDriver.h"
#include "source/CloudCommandHost.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cloud_cmd_test {

// The same fast settings feed both the library's constructor and ConnectionOptions(), so the
// library and the commands use one timing. Sync takes the whole option set and upload takes only
// its request part.
inline lxe::CloudConnectionOptions FastConnection()
{
    lxe::CloudConnectionOptions options;
    options.sync = cloud_test::FastOptions();
    options.upload = cloud_test::FastOptions().request;
    return options;
}

using fe_test::Utf8;

// A fixture that passes the integrity check, of the owner, with its GUID.
inline std::unique_ptr<Fe::Fixture> Fixture(char const* name, char const* manufacturer,
                                            char const* owner = "ann@example.com")
{
    auto fixture = ws_test::SampleFixture(name);
    fixture->mManufacturer = CAF::String(manufacturer);
    fixture->mOwner = owner;
    return fixture;
}

// The class as the server keeps it, under the fixture's GUID.
inline int Seed(ks::test::FixtureServerModel& model, Fe::Fixture const& fixture, int manufacturerId)
{
    // The server stores the class in its encrypted hex form as the row's definition. A "Class"
    // entry is added only while the model has none, and every seeded row uses classId 1. The
    // return value is whatever AddFixture gives back for the new row.
    const COMPtr<lxe::FixtureClass> fixtureClass = ws_test::ClassOf(fixture);
    const CAF::String text = fixtureClass->AsEncryptedHex();
    if (model.FixtureClasses().empty())
        model.AddFixtureClass(QStringLiteral("Class"));
    ks::test::FixtureServerModel::Fixture row;
    row.guid = QString::fromLatin1(fixture.mGuid.c_str());
    row.name = Fe::ToQString(fixture.mName);
    row.manufacturerId = manufacturerId;
    row.classId = 1;
    // The CAF string's buffer is read as Len() UTF-16 code units, so the text needs no terminator.
    row.definition = QString::fromUtf16(text.A, int(text.Len()));
    row.numModes = int(fixture.GetModeCount());
    return model.AddFixture(row);
}

// The upload and removal requests in order: path without "index.php/", then
// the manufacturer or GUID it names.
inline std::vector<std::string> UploadRequests(ks::test::HttpsTestServer const& server)
{
    std::vector<std::string> requests;
    for (ks::test::HttpRequest const& request : server.Log()) {
        // Stripping "/index.php/" turns "/index.php/fixture/add" into "fixture/add". Only paths
        // ending in add, update or remove are kept, so sync reads never appear here.
        const QString path = QString::fromLatin1(request.path).remove(QStringLiteral("/index.php/"));
        if (!path.endsWith(QLatin1String("/add")) && !path.endsWith(QLatin1String("/update"))
            && !path.endsWith(QLatin1String("/remove")))
            continue;
        QString named;
        // "manu" wins over "guid" when both are present. With neither, the entry is the bare path,
        // otherwise it is path, space, name, e.g. "manufacturer/add Acme".
        if (request.HasParam(QStringLiteral("manu")))
            named = request.Param(QStringLiteral("manu"));
        else if (request.HasParam(QStringLiteral("guid")))
            named = request.Param(QStringLiteral("guid"));
        requests.push_back(
            (path + (named.isEmpty() ? QString() : QStringLiteral(" ") + named)).toStdString());
    }
    return requests;
}

class FakeHost : public CloudCommandHost {
public:
    FakeHost()
    {
        localdb_test::EnsureCoreApplication();
        tree = std::make_unique<WorkspaceTree>(nullptr, library);
        stop.hide();
        bar.hide();
        // Pressing Stop sets the same flag that CancelFlag() hands out, so code polling it sees
        // the press. The bar and button start hidden, so tests can check that a command hides them
        // again when it is done.
        QObject::connect(&stop, &QPushButton::pressed, [this] { cancel = true; });
    }

    // Connects the selected server (and the production one) and waits until
    // both caches hold what their servers hold.
    void Connect(cloud_test::LoopbackServer& selected, cloud_test::LoopbackServer* production = nullptr)
    {
        // Production is connected before the selected server. After Connect, cloud is the selected
        // server's CloudDB.
        if (production != nullptr)
            library.ConnectProduction(upload_test::HostOf(production->server), CAF::String(), CAF::String());
        library.Connect(upload_test::HostOf(selected.server), CAF::String(), CAF::String());
        cloud = library.GetCloud();
        // finished counts every Finished signal. Callers take its value before a command and wait
        // until it grows.
        QObject::connect(cloud, &lxe::CloudDB::Finished, [this] { ++finished; });
        library.StartUpdates();
        // A child store that does not exist yet counts as zero fixtures, so a server with no live
        // fixtures is already matched.
        const auto count = [](lxe::FixtureStore* store) {
            return store == nullptr ? 0u : unsigned(store->GetFixturesClassIds().size());
        };
        const bool synced = cloud_test::WaitFor(
            [&] {
                auto& composite = library.GetCompositeStore();
                return count(composite.GetChildStore(lxe::kCloudStore))
                    == selected.model.LiveFixtures().size()
                    && library.GetCachedCloudManufacturers().size() == selected.model.Manufacturers().size()
                    && (production == nullptr
                        || count(composite.GetChildStore(lxe::kProductionStore))
                            == production->model.LiveFixtures().size());
            },
            10000);
        // EXPECT rather than ASSERT, so a timeout is reported and the test goes on.
        EXPECT_TRUE(synced) << "the caches caught up with their servers";
    }

    FixtureNode* AddNode(Fe::Fixture const& fixture, bool temporary = false)
    {
        // The new node is also selected, which is how FindFixtureNode later finds it.
        return tree->mModel->AddWsEntryAndSelect(
            ws_test::ClassOf(fixture).Get(), tree->selectionModel(), temporary);
    }

    lxe::KSFixtureLib& Library() override { return library; }
    WorkspaceTree& Workspace() override { return *tree; }
    FixtureNode* FindFixtureNode() override
    {
        // Only the first selected row is used. The walk up through parent items lets a selected
        // child row inside a fixture resolve to its FixtureNode. With nothing selected, the error
        // is logged and null is returned.
        const QModelIndexList rows = tree->selectionModel()->selectedRows();
        QStandardItem* item = rows.isEmpty() ? nullptr : tree->mModel->itemFromIndex(rows.first());
        for (; item != nullptr; item = item->parent())
            if (auto* node = dynamic_cast<FixtureNode*>(item))
                return node;
        log.AddString("Please select fixture", true, true);
        return nullptr;
    }
    QString SignedInEmail() const override { return email; }
    int ServerIndex() const override { return serverIndex; }
    QString ServerHost(int index) const override
    {
        const auto found = hosts.find(index);
        // Indexes not put in hosts get a placeholder name instead of failing.
        return found == hosts.end() ? QStringLiteral("unused.example.com") : found->second;
    }
    lxe::CloudDB* CurrentCloud() override { return cloud; }
    lxe::MessageLog& Log() override { return log; }
    void ClearOutput() override
    {
        // Counting and emptying the recorded messages leaves only what was logged after the last
        // clear.
        ++clears;
        log.messages.clear();
    }
    QProgressBar& ProgressBar() override { return bar; }
    QPushButton& StopButton() override { return stop; }
    bool& CancelFlag() override { return cancel; }
    CloudActivity& Activity() override { return activity; }
    void SetLibraryFilterRule(lxe::FixtureDefn const& defn) override
    {
        // Only the mode count of the filter is kept, for tests to compare.
        filterModes.push_back(defn.GetModeCount());
    }
    bool ConfirmManufacturerName(QString& name) override
    {
        // The name is recorded before confirm can rewrite it, so asked holds what the user was
        // shown.
        asked.push_back(name.toStdString());
        return confirm(name);
    }
    bool WaitForEvent(QString const& title, QString const& text, CloudWait& wait) override
    {
        // Each wait is recorded as "title / text". CloudWait::Done ends the box with code 0, which
        // is the result that returns true.
        waits.push_back((title + " / " + text).toStdString());
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Cancel);
        QObject::connect(&wait, &CloudWait::Done, &box, [&box] { box.done(0); });
        // A hanging wait fails the test instead of the run.
        QTimer::singleShot(waitCancelMs, &box, [&box] { box.reject(); });
        wait.Start();
        return box.exec() == 0;
    }
    QNetworkAccessManager& NetworkManager() override { return manager; }
    void PrepareCache(QString const& host) override { prepared.push_back(host.toStdString()); }
    lxe::CloudConnectionOptions ConnectionOptions() const override { return FastConnection(); }
    QString OpenFile(QString const&, QString const&) override { return openFile; }
    QString OpenDir(QString const&) override { return openDir; }
    bool SaveWorkspace() override
    {
        // Counts the call, then saves the real tree through the workspace test helper and returns
        // its result.
        ++saves;
        return ws_test::SaveWorkspace(*tree, library);
    }
    bool TerminationRequested() const override { return ending; }

    ws_test::DataFolder folder;
    // The manager must be declared before library, because members are built in declaration order
    // and library's initializer takes the manager by reference.
    QNetworkAccessManager manager;
    lxe::KSFixtureLib library{manager, FastConnection()};
    // Created in the constructor body, once library exists.
    std::unique_ptr<WorkspaceTree> tree;
    upload_test::RecordingLog log;
    QProgressBar bar;
    QPushButton stop;
    bool cancel = false;
    CloudActivity activity;
    lxe::CloudDB* cloud = nullptr;
    int finished = 0;
    QString email = QStringLiteral("ann@example.com");
    // In the tests, index 0 is the production cloud and 1 the selected test server.
    int serverIndex = 1;
    std::map<int, QString> hosts;
    // By default the manufacturer dialog is refused and the name is left as it was.
    std::function<bool(QString&)> confirm = [](QString&) { return false; };
    std::vector<std::string> asked;
    std::vector<std::string> waits;
    std::vector<std::string> prepared;
    // Time in milliseconds before a wait box rejects itself.
    int waitCancelMs = 15000;
    std::vector<unsigned int> filterModes;
    QString openFile;
    QString openDir;
    int saves = 0;
    int clears = 0;
    // The desktop session asked the program to end.
    bool ending = false;
};

} // namespace cloud_cmd_test
