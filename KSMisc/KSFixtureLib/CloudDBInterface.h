#pragma once

// lxe::CloudDB: the client of one fixture server on the GUI thread. It uploads
// fixture classes, from a list or read from fixture files, one after another
// (manufacturer, class, then add or update), removes fixtures, reports every
// step through a MessageLog, owns the server's sync thread and relays its
// signals. Every request is handled through its own
// reply object: removals wait in a queue of their own, so they never replace
// or end a running transfer. Work still pending when the client goes is
// ended with a message, never dropped silently.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/IFixtureClass.h"
#include "KSFixtureLib/CloudRequest.h"
#include "KSFixtureLib/CloudSyncOptions.h"
#include "KSFixtureLib/UploadMemoryReserve.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <iosfwd>
#include <memory>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace lxe {

class CloudSyncThread;
class FixtureReader;
class LocalFixtureDB;

// Shows a message to the user; the main window implements it.
class MessageLog {
public:
    virtual void AddString(std::string const& text, bool isError, bool toStatusBar) = 0;

protected:
    ~MessageLog() = default;
};

// Hands an upload its classes one at a time, so that only the class on its
// way has to exist whole.
class FixtureUploadSource {
public:
    virtual ~FixtureUploadSource() = default;
    // The next class; null when none is left.
    virtual COMPtr<IFixtureClass> Next() = 0;
    // How many classes Next has still to give.
    virtual unsigned int Remaining() const = 0;
};

// What a connection's requests need; the shell fills it from its settings.
struct CloudConnectionOptions {
    CloudSyncOptions sync;
    CloudRequestOptions upload = [] {
        CloudRequestOptions options;
        options.timeoutMs = 60000;
        return options;
    }();
};

class CloudDB : public QObject {
    Q_OBJECT
public:
    enum Operation {
        kAddManufacturer = 0,
        kAddFixtureClass = 1,
        kAddFixture = 2,
        kUpdateFixture = 3,
        kRemoveFixture = 4
    };

    // Credentials travel on uploads and removals only and are never traced.
    CloudDB(QNetworkAccessManager& manager, CAF::String const& host, CAF::String const& user,
            CAF::String const& password, std::shared_ptr<LocalFixtureDB> cache, std::ostream* log,
            CloudConnectionOptions const& options = CloudConnectionOptions());
    CloudDB(CloudDB const&) = delete;
    CloudDB& operator=(CloudDB const&) = delete;
    // Abandons pending work (with its messages), then retires the sync thread:
    // told to stop, it ends and is deleted elsewhere, and nothing it still
    // sends reaches anybody (CloudSyncThread::Retire).
    ~CloudDB() override;

    void StartCloudUpdates();
    // Stops and joins the sync thread alone: an ending, which leaves the cache as it is.
    void StopCloudUpdates();
    void SetMessageLog(MessageLog* log) { mMessageLog = log; }

    // False, doing nothing, when the list is empty or a transfer runs.
    bool AddFixtures(utl::InterfaceArray<IFixtureClass>& fixtures);
    // The same, taking the classes from the source as each one's turn comes,
    // with a memory reserve held until the transfer ends: the one given (held
    // since before the classes were read) or one of its own; false, doing
    // nothing, while another upload holds the reserve.
    bool AddFixtures(std::unique_ptr<FixtureUploadSource> source,
                     std::unique_ptr<UploadMemoryReserve> reserve = nullptr);
    // Uploads the classes the reader finds in the folder's files that match the
    // name filter, file by file. The client owns the reader; false, doing
    // nothing, while a transfer runs.
    bool AddFixtures(QString const& folder, QString const& nameFilter, std::unique_ptr<FixtureReader> reader);
    // Sends the class as an update of the server's fixture; false while a transfer runs.
    bool UpdateFixture(IFixtureClass* fixture);
    // Uploads the last list handed over once more; false while a transfer runs.
    bool StartAddFixture();
    // Queues a removal; it is sent when the removals before it have been answered.
    bool RemoveFixture(_GUID const& guid);

    bool IsBusy() const { return mBusy; }
    // A transfer runs or removals wait for their answers.
    bool HasPendingWork() const;
    // Classes of the running transfer and removals not yet answered; a
    // transfer from files counts its current class only.
    int PendingCount() const;
    // Ends the running transfer as failed and drops the removals not yet
    // answered; the log says what was not sent and why.
    void Abandon(std::string const& reason);
    void LogMessage(std::string const& text, bool isError, bool toStatusBar);

signals:
    void Finished();
    void InSync();
    void ConnectionWatch(bool connected);

private:
    void AddNextFixture();
    IFixtureClass* GetNextFileFixture();
    void EndBatch();
    void EndTransfer(bool failed);
    QNetworkReply* Send(char const* path, CloudForm const& form, bool post);
    void SendTransferRequest(Operation operation, char const* path, CloudForm const& form, bool post);
    void SendNextRemoval();
    void OnTransferReply(QNetworkReply* reply);
    void OnRemoveReply(QNetworkReply* reply);
    void HandleTransferReply(QNetworkReply* reply);
    bool ShortOfMemory(QNetworkReply* reply) const;
    // Ends the transfer for want of memory, saying what was not sent; the
    // shortage stays in the slot that saw it.
    void StopShortOfMemory();
    void RefuseClass(std::string const& message);
    void RespQueryAddManufacturer(QNetworkReply* reply);
    void RespQueryAddFixtureClass(QNetworkReply* reply);
    void RespAddFixture(QNetworkReply* reply);
    void RespUpdateFixture(QNetworkReply* reply);
    void RespRemoveFixture(QNetworkReply* reply);
    // The success reply of an update or a removal, reported under the request's name.
    void ReportValueReply(QNetworkReply* reply, std::string const& request, char const* doneText);
    CloudForm FixtureForm(bool withFlags);
    void AbortReply(QNetworkReply*& reply);

    COMPtr<IFixtureClass> mThisFixture;
    quint32 mManufacturerId = 0;
    quint32 mFixtureClassId = 0;
    Operation mOperation = kAddManufacturer;
    utl::InterfaceArray<IFixtureClass> mFixtures;
    unsigned int mNextFixture = 0;
    std::unique_ptr<FixtureUploadSource> mSource;
    // Held while a transfer from a source runs.
    std::unique_ptr<UploadMemoryReserve> mReserve;
    // A shortage on Qt's network thread can leave the reply waiting for good:
    // the transfer looks at the reserve between replies too.
    QTimer* mShortageWatch = nullptr;
    QUrl mUrl;
    std::unique_ptr<CloudSyncThread> mThread;
    QNetworkReply* mReply = nullptr;
    QNetworkReply* mRemoveReply = nullptr;
    std::deque<QString> mRemovals;
    QNetworkAccessManager* mManager;
    QString mUser;
    QString mPassword;
    MessageLog* mMessageLog = nullptr;
    bool mFromFiles = false;
    bool mBusy = false;
    QList<QFileInfo> mFiles;
    int mNextFile = 0;
    utl::InterfaceArray<IFixtureClass> mFileFixtures;
    unsigned int mNextFileFixture = 0;
    std::unique_ptr<FixtureReader> mReader;
    std::ostream* mLog;
    CloudRequestOptions mUploadOptions;
};

} // namespace lxe
