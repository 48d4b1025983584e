#include "KSFixtureLib/CloudSyncThread.h"

#include "KSFixtureLib/CloudExceptions.h"
#include "KSFixtureLib/CloudSyncLogic.h"

#include <QNetworkAccessManager>
#include <QTimer>

namespace lxe {

CloudSyncThread::CloudSyncThread(QNetworkAccessManager* manager, const QString& url,
                                 std::shared_ptr<LocalFixtureDB> db, const CloudSyncOptions& options)
    : mDB(std::move(db)), mManager(manager), mUrl(url), mOptions(options)
{
}

CloudSyncThread::~CloudSyncThread() = default;

void CloudSyncThread::run()
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    auto logic = std::make_unique<CloudSyncLogic>(*manager, mUrl, mDB.get(), mOptions);
    {
        auto timer = std::make_unique<QTimer>();
        try {
            connect(
                timer.get(), &QTimer::timeout, logic.get(), &CloudSyncLogic::DoSync, Qt::QueuedConnection);
            connect(
                logic.get(), &CloudSyncLogic::InSync, this, &CloudSyncThread::InSync, Qt::QueuedConnection);
            connect(logic.get(),
                    &CloudSyncLogic::ConnectionWatch,
                    this,
                    &CloudSyncThread::ConnectionWatch,
                    Qt::QueuedConnection);
            timer->start(mOptions.intervalMs);
            logic->Sync();
            exec();
        } catch (const XCloudDB&) {
        }
    }
    logic.reset();
}

} // namespace lxe
