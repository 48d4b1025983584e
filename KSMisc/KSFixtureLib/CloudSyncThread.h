#pragma once

// lxe::CloudSyncThread runs one server's sync logic away from the GUI thread.
// While it runs it owns its own network access manager, the logic and the
// repeating timer that starts a cycle whenever the logic is idle. The thread
// object lives on the creating (GUI) thread and forwards the logic's signals
// from the sync thread, so receivers there must connect with automatic or
// queued connections, which Qt delivers on the GUI thread. The owner stops it
// with Stop() before deleting it, or hands it to Retire, which stops and
// deletes it without the owner waiting. The shared reference keeps the cache
// database alive as long as the thread object.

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

    // Ends the event loop once the running event is done and waits, without a
    // time limit, until the thread has finished; returns at once when it never ran.
    void Stop();

    // Tells the thread to stop and lets a thread of its own wait for the end
    // and delete it: a batch under way holds up no caller. Whatever it uses
    // (its cache, its manager) stays with it until then; the caller has
    // disconnected from its signals first, so what it still sends reaches nobody.
    static void Retire(std::unique_ptr<CloudSyncThread> thread);
    // Waits until every retired thread has ended and is deleted: an ending
    // calls it before exit takes down the registries those threads use.
    static void JoinRetired();

signals:
    void InSync();
    void ConnectionWatch(bool connected);
    void SyncMessage(const QString& text);

protected:
    void run() override;

private:
    std::shared_ptr<LocalFixtureDB> mDB;
    QNetworkAccessManager* mManager;
    QString mUrl;
    CloudSyncOptions mOptions;
};

} // namespace lxe
