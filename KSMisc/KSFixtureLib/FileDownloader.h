#pragma once

// FileDownloader fetches a server's prebuilt cache database before the library
// connects a server whose cache file is missing. The body streams into a
// partial file beside the target under a size cap; only a complete answer of
// status 200 that passes the cache check is renamed into place, and only while
// the target is still missing. The check reads the whole file, which takes
// seconds for a large cache, so it runs on a pool thread while the event loop
// goes on. downloaded() ends every download exactly once, with or without a
// file. One object serves one download.

#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <memory>

class QNetworkReply;

namespace lxe {

class FileDownloader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMaxBytes = qint64(1) << 30;
    // Far more than a server's page of an HTTP error.
    static constexpr qint64 kErrorPageBytes = 64 * 1024;

    explicit FileDownloader(QObject* parent = nullptr);
    ~FileDownloader() override;

    void SetSslConfiguration(QSslConfiguration const& configuration) { mSsl = configuration; }
    void SetMaxBytes(qint64 maxBytes) { mMaxBytes = maxBytes; }

    void download(QString const& url, QString const& targetPath);
    // Whether the download put a file at the target path.
    bool Succeeded() const { return mSucceeded; }
    // The body has arrived and is being checked.
    bool IsChecking() const { return mCheck != nullptr; }

public slots:
    // Aborts the transfer and removes the partial file.
    void cancel();

signals:
    void downloaded();

private slots:
    void fileDownloaded(QNetworkReply* reply);
    // The check's answer, posted from its pool thread.
    void CheckAnswered();

private:
    struct PendingCheck;
    struct CheckQueue;

    static CheckQueue& Queue();
    // Runs on a pool thread: checks the oldest queued body and announces the answer.
    static void RunQueuedCheck();

    void WriteAvailable();
    int Status() const;
    // Aborts the reply unless it has ended.
    void Abort();
    void StartCheck();
    // The check's answer no longer reaches this object.
    void DropCheck();
    void End();

    QNetworkAccessManager mManager;
    QString mTargetPath;
    QFile mPartial;
    QSslConfiguration mSsl = QSslConfiguration::defaultConfiguration();
    QNetworkReply* mReply = nullptr;
    std::shared_ptr<PendingCheck> mCheck;
    qint64 mMaxBytes = kDefaultMaxBytes;
    qint64 mWritten = 0;
    bool mRefused = false;
    bool mSucceeded = false;
    bool mStarted = false;
};

} // namespace lxe
