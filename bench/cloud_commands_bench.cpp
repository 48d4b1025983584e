// The cloud commands. Transfer All of 200 workspace fixtures: the requests it
// sends against the protocol's count for them (three each: manufacturer,
// class, fixture; exactly equal), and the time of its preparation (integrity,
// cache look-ups, ownership, manufacturer check) against building the same
// 200 classes alone. The integrity scan of 5,000 cached fixtures against
// decoding and checking them in a plain loop, CPU time, so the pauses between
// its ticks do not count: against the loop run straight through, and against
// the loop with the scan's batches and pauses, whose cold caches cost the
// same (at most 1.1x of the latter: ratio at least 0.9).

#include "WidgetBenchMain.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/CloudTestUtil.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/LocalDBTestUtil.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "source/CloudCommandHost.h"
#include "source/CloudCommands.h"
#include "source/CloudIntegrityScan.h"
#include "source/FixtureEditorDataStructures.h"
#include "source/GlobalPrivilege.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceTree.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

namespace {

constexpr int kTransferFixtures = 200;
constexpr int kScanFixtures = 5000;
constexpr int kRequestsPerFixture = 3;
constexpr char kEmail[] = "admin@example.com";

// One mode of 4 cells x 4 attributes, each on its own channel.
std::unique_ptr<Fe::Fixture> BenchFixture(int number)
{
    auto fixture = std::make_unique<Fe::Fixture>(kEmail);
    fixture->mName = CAF::String(("Bench " + std::to_string(number)).c_str());
    fixture->mManufacturer = CAF::String("Acme");
    auto* mode = new Fe::Mode(CAF::String("Mode"));
    for (int c = 0; c < 4; ++c) {
        auto* cell = new Fe::Cell(CAF::String("Cell"), 0);
        for (int a = 0; a < 4; ++a) {
            Fe::Attribute attribute(std::uint32_t(256 + a));
            attribute.mCoarse = c * 4 + a;
            cell->mAttributes.push_back(attribute);
        }
        mode->AddCell(cell);
    }
    fixture->mModes.Add(mode);
    return fixture;
}

lxe::CloudConnectionOptions Options()
{
    lxe::CloudConnectionOptions options;
    options.sync = cloud_test::FastOptions();
    options.upload = cloud_test::FastOptions().request;
    options.upload.timeoutMs = 60000;
    return options;
}

// The window's part for the commands: a library, a workspace and the status widgets.
class BenchHost : public CloudCommandHost {
public:
    BenchHost()
    {
        tree = std::make_unique<WorkspaceTree>(nullptr, library);
        // In the window they sit in the library panel's status bar.
        bar.setParent(&statusBar);
        stop.setParent(&statusBar);
    }

    lxe::KSFixtureLib& Library() override { return library; }
    WorkspaceTree& Workspace() override { return *tree; }
    FixtureNode* FindFixtureNode() override { return nullptr; }
    QString SignedInEmail() const override { return QString::fromLatin1(kEmail); }
    int ServerIndex() const override { return 2; }
    QString ServerHost(int) const override { return QString(); }
    lxe::CloudDB* CurrentCloud() override { return library.GetCloud(); }
    lxe::MessageLog& Log() override { return log; }
    void ClearOutput() override {}
    QProgressBar& ProgressBar() override { return bar; }
    QPushButton& StopButton() override { return stop; }
    bool& CancelFlag() override { return cancel; }
    CloudActivity& Activity() override { return activity; }
    void SetLibraryFilterRule(lxe::FixtureDefn const&) override {}
    bool ConfirmManufacturerName(QString&) override { return false; }
    bool WaitForEvent(QString const&, QString const&, CloudWait&) override { return false; }
    QNetworkAccessManager& NetworkManager() override { return manager; }
    lxe::CloudConnectionOptions ConnectionOptions() const override { return Options(); }
    QString OpenFile(QString const&, QString const&) override { return QString(); }
    QString OpenDir(QString const&) override { return QString(); }
    bool SaveWorkspace() override { return true; }

    struct CountingLog : lxe::MessageLog {
        void AddString(std::string const&, bool isError, bool) override { errors += isError ? 1 : 0; }
        int errors = 0;
    } log;
    QTemporaryDir folder;
    bool data = (qputenv("XDG_DATA_HOME", folder.path().toUtf8()), true);
    QNetworkAccessManager manager;
    lxe::KSFixtureLib library{manager, Options()};
    std::unique_ptr<WorkspaceTree> tree;
    QWidget statusBar;
    QProgressBar bar;
    QPushButton stop;
    bool cancel = false;
    CloudActivity activity;
};

// ---- Transfer All of 200

struct TransferSetUp {
    TransferSetUp()
    {
        privilege::gGlobalPrivilege = privilege::kAdministrator;
        loopback.model.AddManufacturer(QStringLiteral("Acme"));
        host.library.Connect(
            QStringLiteral("127.0.0.1:%1").arg(loopback.server.Port()), CAF::String(), CAF::String());
        host.library.StartUpdates();
        cloud_test::WaitFor([this] { return host.library.ManufacturerExistsCloud(QStringLiteral("Acme")); },
                            10000);
        for (int n = 0; n < kTransferFixtures; ++n) {
            const COMPtr<lxe::FixtureClass> fixtureClass(BenchFixture(n)->ToFixtureClass());
            nodes.push_back(host.tree->mModel->AddWsEntryAndSelect(fixtureClass.Get(), nullptr, false));
        }
    }

    cloud_test::LoopbackServer loopback;
    BenchHost host;
    CloudCommands commands{host};
    std::vector<FixtureNode*> nodes;
};

TransferSetUp& Transfer()
{
    static TransferSetUp* const setUp = new TransferSetUp;
    return *setUp;
}

void BM_PrepareOurs(benchmark::State& state)
{
    TransferSetUp& setUp = Transfer();
    for (auto _ : state) {
        CloudCommands::UploadArray fixtures(32, 0, 0, true, true);
        for (FixtureNode* node : setUp.nodes)
            setUp.commands.PrepareTransferToCloud(node, fixtures);
        if (fixtures.GetCount() != unsigned(kTransferFixtures))
            state.SkipWithError("a fixture was refused");
    }
}

void BM_PrepareBuildOnly(benchmark::State& state)
{
    TransferSetUp& setUp = Transfer();
    for (auto _ : state)
        for (FixtureNode* node : setUp.nodes) {
            const COMPtr<lxe::FixtureClass> fixtureClass(node->GetEditFixture().ToFixtureClass());
            benchmark::DoNotOptimize(fixtureClass.Get());
        }
}

// The requests of one Transfer All against three per fixture.
double TransferRequestsOverProtocol()
{
    TransferSetUp& setUp = Transfer();
    setUp.loopback.server.ClearLog();
    QEventLoop loop;
    QObject::connect(setUp.host.library.GetCloud(), &lxe::CloudDB::Finished, &loop, &QEventLoop::quit);
    setUp.commands.OnCmTransferAllToCloud();
    loop.exec();
    int sent = 0;
    for (ks::test::HttpRequest const& request : setUp.loopback.server.Log())
        sent += request.path.endsWith("/add") || request.path.endsWith("/update") ? 1 : 0;
    std::printf("Transfer All of %d: %d requests sent, the protocol's count %d\n",
                kTransferFixtures,
                sent,
                kTransferFixtures * kRequestsPerFixture);
    return double(sent) / (kTransferFixtures * kRequestsPerFixture);
}

// ---- the scan of 5,000 cached fixtures

struct ScanSetUp {
    ScanSetUp()
    {
        privilege::gGlobalPrivilege = privilege::kAdministrator;
        const QString host = QStringLiteral("scan.bench.example.com");
        {
            lxe::LocalFixtureDB cache(lxe::KSFixtureLib::BuildLocalDBFileName(host));
            cache.AppendManufacturer(1, CAF::String("Acme"));
            for (int id = 1; id <= 3; ++id)
                cache.AppendFixtureClass(id, CAF::String("Class"));
            for (int n = 0; n < kScanFixtures; ++n) {
                const COMPtr<lxe::FixtureClass> fixtureClass(BenchFixture(n)->ToFixtureClass());
                cache.AddFixture(localdb_test::RowOf(*fixtureClass, n + 1, 1, n + 1));
            }
        }
        this->host.library.Connect(host, CAF::String(), CAF::String());
    }

    BenchHost host;
    CloudIntegrityScan scan{host};
};

ScanSetUp& Scan()
{
    static ScanSetUp* const setUp = new ScanSetUp;
    return *setUp;
}

void BM_ScanOurs(benchmark::State& state)
{
    ScanSetUp& setUp = Scan();
    for (auto _ : state) {
        QTimer start;
        QObject::connect(&start, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        start.start(1);
        QEventLoop loop;
        QObject::connect(&setUp.scan, &CloudIntegrityScan::Finished, &loop, &QEventLoop::quit);
        setUp.scan.Run();
        start.stop();
        loop.exec();
        if (setUp.host.log.errors != 1)
            state.SkipWithError("the scan did not end with its summary alone");
        setUp.host.log.errors = 0;
    }
}

// The same work as the scan, in one run or in its batches of 20 with its pause
// of 10 ms between them, which leaves the caches cold for the next batch.
void PlainLoop(benchmark::State& state, int batch)
{
    ScanSetUp& setUp = Scan();
    for (auto _ : state) {
        std::set<sys::ClassId> seen;
        int failed = 0;
        int inBatch = 0;
        for (lxe::FixtureIndexEntry const& entry : setUp.host.library.mFixtureStore->GetIndex()) {
            if (!seen.insert(entry.GetRep()->GetClassId()).second)
                continue;
            const COMPtr<IFixtureClass> held = setUp.host.library.GetClass(entry.GetRep()->GetClassId());
            std::ostringstream report;
            failed +=
                Fe::Fixture(*dynamic_cast<lxe::FixtureClass*>(held.Get())).IntegrityCheck(report) ? 0 : 1;
            if (batch > 0 && ++inBatch == batch) {
                inBatch = 0;
                QThread::msleep(10);
            }
        }
        benchmark::DoNotOptimize(failed);
    }
}

void BM_ScanPlainLoop(benchmark::State& state)
{
    PlainLoop(state, 0);
}

void BM_ScanPlainLoopPaused(benchmark::State& state)
{
    PlainLoop(state, 20);
}

} // namespace

BENCHMARK(BM_PrepareOurs)->Name("BM_TransferAllPrepare200/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareBuildOnly)->Name("BM_TransferAllPrepare200/build_only")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanOurs)->Name("BM_Scan5000/ours")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScanPlainLoop)->Name("BM_Scan5000/plain_loop")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScanPlainLoopPaused)
    ->Name("BM_Scan5000/plain_loop_paused")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, [] {
        // Fewer is better, as with times: the protocol's count over what was sent.
        std::printf("ratio BM_TransferAllRequests200: protocol / ours = %.2f\n",
                    1.0 / TransferRequestsOverProtocol());
    });
}
