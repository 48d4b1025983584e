#include "KSFixtureLib/CloudSyncThread.h"

#include "KSFixtureLib/CloudExceptions.h"
#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/LocalDBConnections.h"

#include "Base/TsanHandOver.h"

#include <QNetworkAccessManager>
#include <QTimer>

namespace lxe {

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

void CloudSyncThread::run()
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    auto logic = std::make_unique<CloudSyncLogic>(*manager, mUrl, mDB.get(), mOptions);
    {
        auto timer = std::make_unique<QTimer>();
        try {
            connect(
                timer.get(), &QTimer::timeout, logic.get(), &CloudSyncLogic::DoSync, Qt::QueuedConnection);
            // Forwarded here; Qt queues them on to receivers on the GUI thread.
            connect(
                logic.get(), &CloudSyncLogic::InSync, this, &CloudSyncThread::InSync, Qt::DirectConnection);
            connect(logic.get(),
                    &CloudSyncLogic::ConnectionWatch,
                    this,
                    &CloudSyncThread::ConnectionWatch,
                    Qt::DirectConnection);
            connect(logic.get(),
                    &CloudSyncLogic::SyncMessage,
                    this,
                    &CloudSyncThread::SyncMessage,
                    Qt::DirectConnection);
            timer->start(mOptions.intervalMs);
            logic->Sync();
            exec();
        } catch (const XCloudDB&) {
        } catch (...) {
            // Nothing may leave the thread's top; the connection shows as lost.
            emit ConnectionWatch(false);
        }
    }
    logic.reset();
    manager.reset();
    LocalDBConnections::ReleaseThisThread();
    KS_TSAN_RELEASE(this);
}

} // namespace lxe
