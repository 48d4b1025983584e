#pragma once

// lxe::CloudSyncThread runs one server's sync logic away from the GUI thread.
// While it runs it owns its own network access manager, the logic and the
// repeating timer that starts a cycle whenever the logic is idle; the logic's
// signals reach the thread object, which lives on the creating (GUI) thread,
// as queued events. The owner stops it with quit() and wait(). The shared
// reference keeps the cache database alive as long as the thread object.

#include "KSFixtureLib/CloudSyncOptions.h"

#include <QString>
#include <QThread>

#include <memory>

class QNetworkAccessManager;

namespace lxe {

class LocalFixtureDB;

class CloudSyncThread : public QThread {
    Q_OBJECT
public:
    // The manager is the creator's; the thread never uses it.
    CloudSyncThread(QNetworkAccessManager* manager, const QString& url, std::shared_ptr<LocalFixtureDB> db,
                    const CloudSyncOptions& options = CloudSyncOptions());
    ~CloudSyncThread() override;

signals:
    void InSync();
    void ConnectionWatch(bool connected);

protected:
    void run() override;

private:
    std::shared_ptr<LocalFixtureDB> mDB;
    QNetworkAccessManager* mManager;
    QString mUrl;
    CloudSyncOptions mOptions;
};

} // namespace lxe
