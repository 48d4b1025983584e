#include "KSFixtureLib/CloudSyncThread.h"

#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/LocalDBConnections.h"
#include "KSFixtureLib/LocalFixtureDB.h"

#include "Base/CallIntoQt.h"
#include "Base/TsanHandOver.h"
#include "sys/OrderedJobs.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <memory>
#include <new>

namespace lxe {

namespace {

// Joins and deletes the threads told to stop, one after another. Never
// destroyed: a join may still run while the process ends.
sys::OrderedJobs& Reaper()
{
    static sys::OrderedJobs* const reaper = new sys::OrderedJobs;
    return *reaper;
}

} // namespace

CloudSyncThread::CloudSyncThread(QNetworkAccessManager* manager, const QString& url,
                                 std::shared_ptr<LocalFixtureDB> db, const CloudSyncOptions& options)
    : mDB(std::move(db)), mManager(manager), mUrl(url), mOptions(options)
{
}

CloudSyncThread::~CloudSyncThread() = default;

void CloudSyncThread::Stop()
{
    quit();
    wait();
    KS_TSAN_ACQUIRE(this);
}

// The thread goes with the job: deleted, its cache maybe closed, on the
// thread that stops it.
void CloudSyncThread::Retire(std::unique_ptr<CloudSyncThread> thread)
{
    thread->quit();
    try {
        auto retired = std::make_shared<std::unique_ptr<CloudSyncThread>>();
        sys::OrderedJobs::Job stop = [retired] {
            (*retired)->Stop();
            retired->reset();
        };
        *retired = std::move(thread);
        Reaper().Give(std::move(stop));
    } catch (std::bad_alloc const&) {
        // No memory to be had: joined here, as a stop always was.
        thread->Stop();
    }
}

void CloudSyncThread::JoinRetired()
{
    Reaper().Wait();
}

// A cache file deleted while the program runs is let go of at the next tick
// of whichever thread shares the cache: each thread then builds a new logic,
// which knows nothing of the old file's positions and fetches the new file's
// contents whole; until then the old logic's batches store nothing.
void CloudSyncThread::run()
{
    auto manager = ks::CallIntoQt([] { return std::make_unique<QNetworkAccessManager>(); });
    std::unique_ptr<CloudSyncLogic> logic;
    std::uint64_t generation = 0;
    const auto start = [&] {
        logic = std::make_unique<CloudSyncLogic>(*manager, mUrl, mDB.get(), mOptions);
        // Forwarded here; Qt queues them on to receivers on the GUI thread.
        connect(logic.get(), &CloudSyncLogic::InSync, this, &CloudSyncThread::InSync, Qt::DirectConnection);
        connect(logic.get(),
                &CloudSyncLogic::ConnectionWatch,
                this,
                &CloudSyncThread::ConnectionWatch,
                Qt::DirectConnection);
        connect(logic.get(), &CloudSyncLogic::SyncMessage, this, &CloudSyncThread::SyncMessage, Qt::DirectConnection);
        logic->Sync();
    };
    // A logic that could not be built, or failed, is built anew at the next
    // tick. Qt's network calls are barriers: what fails here is our own work.
    const auto tick = [&] {
        try {
            if (mDB->Renewed(generation) || !logic)
                start();
            else
                logic->DoSync();
        } catch (...) {
            logic.reset();
        }
    };
    {
        QTimer timer;
        connect(&timer, &QTimer::timeout, &timer, tick, Qt::QueuedConnection);
        timer.start(mOptions.intervalMs);
        tick();
        // An exception that reaches the event loop ends the program: caught
        // here, it would stop this server's sync until a restart.
        exec();
    }
    logic.reset();
    manager.reset();
    LocalDBConnections::ReleaseThisThread();
    KS_TSAN_RELEASE(this);
}

} // namespace lxe
