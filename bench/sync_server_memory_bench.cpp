// Memory of the sync while a fixture server misbehaves for a long time, at a
// 200 ms interval, with one sync logic, cache and network manager kept as the
// sync thread holds them (KS_SYNC_MEMORY_MINUTES minutes each, 30 unless set):
//   BM_MisbehavingServer/includeDfn_ignored: a record over the reply cap, sent
//     with its definition also when asked without it: the sync cannot move;
//   BM_MisbehavingServer/timing_out: no request ever answered, each aborted
//     after 150 ms of silence.
// It prints resident memory and the heap in use at the end of each minute,
// and their growth per minute from the end of the second minute to the last:
//   memory BM_MisbehavingServer/timing_out: 30.1 MB resident after 30 minutes, ...
// Then what an aborted HTTPS reply leaves in Qt's network manager, the reason
// the sync replaces its manager after aborted replies: 3,000 replies over the
// cap, aborted when their length is announced, with one manager for all
// (BM_AbortedReplies/kept_manager) and a fresh one every 20 (/fresh_manager):
// heap in use per aborted reply from the 500th on. Each runs once; the times
// are shown for reference only, no ratio is made.

#include "KSFixtureLib/CloudReply.h"
#include "KSFixtureLib/CloudRequest.h"
#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "RatioMain.h"

#include "KSFixtureLib/CloudTestUtil.h"
#include "KSFixtureLib/ProcessLimits.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace cloud_test;

struct Sample {
    long residentKiB;
    long long heapBytes;
};

Sample Measure()
{
    return {ks::test::StatusKiB("VmRSS:"), static_cast<long long>(mallinfo2().uordblks)};
}

std::map<std::string, std::vector<Sample>> gMinutes;
std::map<std::string, double> gPerAbort;

int Minutes()
{
    const char* minutes = std::getenv("KS_SYNC_MEMORY_MINUTES");
    return minutes != nullptr && std::atoi(minutes) >= 3 ? std::atoi(minutes) : 30;
}

// Runs the event loop for the time, as the sync thread's does.
void RunEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void IgnoreIncludeDfn(LoopbackServer& loopback, lxe::CloudSyncOptions& options)
{
    int modes = 0;
    ks::test::FixtureServerModel::Fixture large;
    large.guid = QStringLiteral("{5A0B4C3D-2E1F-4000-8000-00000000BEEF}");
    large.name = QStringLiteral("Large");
    large.manufacturerId = 1;
    large.classId = 1;
    large.definition = DefinitionOfAtLeast(91000, modes);
    large.numModes = modes;
    loopback.model.AddFixture(large);
    loopback.SetHook([](ks::test::HttpRequest& request) {
        for (auto& param : request.params)
            if (param.first == QLatin1String("includeDfn"))
                param.second = QStringLiteral("1");
    });
    options.request.maxReplyBytes = 65536;
}

void TimeOut(LoopbackServer& loopback, lxe::CloudSyncOptions& options)
{
    loopback.server.AddFault(QByteArray(), ks::test::Fault::NoAnswer(), 0, -1);
    options.request.timeoutMs = 150;
}

void RunMisbehaving(benchmark::State& state, const char* name,
                    void (*misbehave)(LoopbackServer&, lxe::CloudSyncOptions&))
{
    LoopbackServer loopback;
    Populate(loopback.model, 2, 2, 20);
    lxe::CloudSyncOptions options = FastOptions();
    options.intervalMs = 200;
    options.batchPauseMs = 200;
    options.request.timeoutMs = 60000;
    misbehave(loopback, options);
    const QTemporaryDir folder;
    lxe::LocalFixtureDB db(folder.filePath(QStringLiteral("kscloud.db")));
    QNetworkAccessManager manager;
    lxe::CloudSyncLogic logic(manager, loopback.server.BaseUrl(), &db, options);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &logic, &lxe::CloudSyncLogic::DoSync);
    std::vector<Sample>& minutes = gMinutes[name];
    for (auto _ : state) {
        ticker.start(options.intervalMs);
        logic.Sync();
        for (int minute = 0; minute < Minutes(); ++minute) {
            RunEvents(60 * 1000);
            // The server's request log would grow; the program keeps none.
            loopback.server.ClearLog();
            minutes.push_back(Measure());
        }
        ticker.stop();
    }
    state.counters["resident_bytes_per_minute"] = 1024.0
        * static_cast<double>(minutes.back().residentKiB - minutes[1].residentKiB) / (minutes.size() - 2);
}

void BM_IncludeDfnIgnored(benchmark::State& state)
{
    RunMisbehaving(state, "BM_MisbehavingServer/includeDfn_ignored", IgnoreIncludeDfn);
}

void BM_TimingOut(benchmark::State& state)
{
    RunMisbehaving(state, "BM_MisbehavingServer/timing_out", TimeOut);
}

void RunAbortedReplies(benchmark::State& state, const char* name, bool fresh)
{
    constexpr int kAborts = 3000;
    constexpr int kSettled = 500;
    LoopbackServer loopback;
    loopback.server.AddFault(QByteArray(), ks::test::Fault::Body(QByteArray(256 * 1024, ' ')), 0, -1);
    lxe::CloudRequestOptions options = FastOptions().request;
    options.maxReplyBytes = 65536;
    const QUrl url =
        lxe::CloudRequestUrl(QUrl(loopback.server.BaseUrl()), lxe::cloudpath::kManufacturerVersion);
    long long settled = 0;
    for (auto _ : state) {
        auto manager = std::make_unique<QNetworkAccessManager>();
        for (int i = 0; i < kAborts; ++i) {
            if (fresh && i % 20 == 0)
                manager = std::make_unique<QNetworkAccessManager>();
            QNetworkReply* reply = lxe::SendCloudRequest(*manager, url, options);
            lxe::CloudReplyWatch::Attach(reply, options);
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            if (!reply->isFinished())
                loop.exec();
            reply->deleteLater();
            if (i % 100 == 0)
                loopback.server.ClearLog();
            if (i + 1 == kSettled)
                settled = Measure().heapBytes;
        }
        gPerAbort[name] = static_cast<double>(Measure().heapBytes - settled) / (kAborts - kSettled);
        manager.reset();
    }
    state.counters["heap_bytes_per_abort"] = gPerAbort[name];
}

void BM_AbortedKept(benchmark::State& state)
{
    RunAbortedReplies(state, "BM_AbortedReplies/kept_manager", false);
}

void BM_AbortedFresh(benchmark::State& state)
{
    RunAbortedReplies(state, "BM_AbortedReplies/fresh_manager", true);
}

BENCHMARK(BM_AbortedKept)->Name("BM_AbortedReplies/kept_manager")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_AbortedFresh)->Name("BM_AbortedReplies/fresh_manager")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_IncludeDfnIgnored)
    ->Name("BM_MisbehavingServer/includeDfn_ignored")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_TimingOut)->Name("BM_MisbehavingServer/timing_out")->Unit(benchmark::kSecond)->Iterations(1);

void PrintMinutes(const std::string& name, const std::vector<Sample>& minutes)
{
    const auto perMinute = [&minutes](double last, double second) {
        return (last - second) / static_cast<double>(minutes.size() - 2);
    };
    std::printf(
        "memory %s: %.1f MB resident after %zu minutes, %.0f bytes per minute from minute 2; heap in use "
        "%.1f MB, %.0f bytes per minute\n",
        name.c_str(),
        minutes.back().residentKiB / 1024.0,
        minutes.size(),
        1024.0 * perMinute(minutes.back().residentKiB, minutes[1].residentKiB),
        minutes.back().heapBytes / (1024.0 * 1024.0),
        perMinute(static_cast<double>(minutes.back().heapBytes), static_cast<double>(minutes[1].heapBytes)));
    std::printf("memory %s: resident MB each minute:", name.c_str());
    for (const Sample& sample : minutes)
        std::printf(" %.1f", sample.residentKiB / 1024.0);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    localdb_test::EnsureCoreApplication();
    const int result = ks::bench::RunWithRatios<ks::bench::RatioReporter>(argc, argv, 1);
    for (const auto& [name, bytes] : gPerAbort)
        std::printf("memory %s: %.0f heap bytes per aborted reply\n", name.c_str(), bytes);
    for (const auto& [name, minutes] : gMinutes)
        if (minutes.size() >= 3)
            PrintMinutes(name, minutes);
    return result;
}
