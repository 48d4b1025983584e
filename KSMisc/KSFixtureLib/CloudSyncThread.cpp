#include "KSFixtureLib/CloudSyncThread.h"

#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/LocalDBConnections.h"
#include "KSFixtureLib/LocalFixtureDB.h"

#include "Base/CallIntoQt.h"
#include "Base/TsanHandOver.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace lxe {

namespace {

// The threads told to stop, which the reaper joins and deletes one after
// another. Never destroyed: the reaper may still run while the process ends.
struct Retired {
    std::mutex lock;
    std::condition_variable idle;
    std::deque<std::unique_ptr<CloudSyncThread>> waiting;
    std::thread reaper;
    bool reaping = false;
};

Retired& TheRetired()
{
    static Retired* const retired = new Retired;
    return *retired;
}

void Reap(Retired& retired)
{
    std::unique_lock<std::mutex> guard(retired.lock);
    while (!retired.waiting.empty()) {
        std::unique_ptr<CloudSyncThread> thread = std::move(retired.waiting.front());
        retired.waiting.pop_front();
        guard.unlock();
        thread->Stop();
        // Its cache may go with it: closing the file is the reaper's wait too.
        thread.reset();
        guard.lock();
    }
    retired.reaping = false;
    retired.idle.notify_all();
}

// Under the lock. A reaper that stopped reaping has only to return: joined at once.
bool StartReaper(Retired& retired)
{
    if (retired.reaper.joinable())
        retired.reaper.join();
    try {
        retired.reaper = std::thread(Reap, std::ref(retired));
    } catch (std::system_error const&) {
        return false;
    }
    retired.reaping = true;
    return true;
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

void CloudSyncThread::Retire(std::unique_ptr<CloudSyncThread> thread)
{
    thread->quit();
    Retired& retired = TheRetired();
    std::unique_lock<std::mutex> guard(retired.lock);
    try {
        if (retired.reaping || StartReaper(retired)) {
            retired.waiting.push_back(std::move(thread));
            return;
        }
    } catch (std::bad_alloc const&) {
    }
    guard.unlock();
    // No thread or memory to be had: joined here, as a stop always was.
    thread->Stop();
}

void CloudSyncThread::JoinRetired()
{
    Retired& retired = TheRetired();
    std::unique_lock<std::mutex> guard(retired.lock);
    retired.idle.wait(guard, [&retired] { return !retired.reaping; });
    if (retired.reaper.joinable())
        retired.reaper.join();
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
