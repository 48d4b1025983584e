#include "KSFixtureLib/FileDownloader.h"

#include "KSFixtureLib/PrebuiltCacheCheck.h"
#include "KSFixtureLib/SQLiteCompanions.h"

#include "Base/CallIntoQt.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <mutex>
#include <utility>

namespace lxe {

// Shared by the downloader and its check's pool thread, under the mutex: the
// answer is announced to the receiver only while it is set, and the
// downloader clears it before it goes (its posted events go with it).
struct FileDownloader::PendingCheck {
    std::mutex mutex;
    FileDownloader* receiver = nullptr;
    QString path;
    bool valid = false;
};

// Checks reach the pool thread through this queue: its lock is one the thread
// checker can see, unlike the pool's own hand-over.
struct FileDownloader::CheckQueue {
    std::mutex mutex;
    std::deque<std::shared_ptr<PendingCheck>> checks;
};

// Never destroyed: a pool thread may still leave it while the process ends.
FileDownloader::CheckQueue& FileDownloader::Queue()
{
    static CheckQueue* const queue = new CheckQueue;
    return *queue;
}

void FileDownloader::RunQueuedCheck()
{
    std::shared_ptr<PendingCheck> check;
    {
        const std::lock_guard<std::mutex> lock(Queue().mutex);
        check = std::move(Queue().checks.front());
        Queue().checks.pop_front();
    }
    bool valid = false;
    // Nothing may leave a pool thread's top: a check that throws refuses the file.
    try {
        valid = IsValidPrebuiltCache(check->path);
    } catch (...) {
    }
    const std::lock_guard<std::mutex> lock(check->mutex);
    check->valid = valid;
    if (check->receiver != nullptr)
        QMetaObject::invokeMethod(check->receiver, "CheckAnswered", Qt::QueuedConnection);
}

FileDownloader::FileDownloader(QObject* parent) : QObject(parent)
{
    connect(&mManager, &QNetworkAccessManager::finished, this, &FileDownloader::fileDownloaded);
}

FileDownloader::~FileDownloader()
{
    if (mCheck != nullptr) {
        DropCheck();
        mPartial.remove();
    }
    // Cleared first, so the abort's finished signal finds no download of ours.
    QNetworkReply* reply = std::exchange(mReply, nullptr);
    if (reply != nullptr) {
        reply->disconnect(this);
        reply->abort();
        mPartial.remove();
    }
}

void FileDownloader::download(QString const& url, QString const& targetPath)
{
    if (mStarted)
        return;
    mStarted = true;
    mTargetPath = targetPath;
    mPartial.setFileName(targetPath + QStringLiteral(".part"));
    if (QFile::exists(targetPath) || !mPartial.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTimer::singleShot(0, this, &FileDownloader::End);
        return;
    }
    const QUrl source(url, QUrl::TolerantMode);
    // Held here, outside the barrier that fills and sends it (Base/CallIntoQt.h).
    QNetworkRequest request = ks::CallIntoQtAlone([&source] { return QNetworkRequest(source); });
    mReply = ks::CallIntoQtAlone([&] {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setSslConfiguration(mSsl);
        return mManager.get(request);
    });
    connect(mReply, &QNetworkReply::readyRead, this, &FileDownloader::WriteAvailable);
}

void FileDownloader::cancel()
{
    if (mCheck != nullptr) {
        DropCheck();
        mRefused = true;
        mPartial.remove();
        End();
        return;
    }
    if (mReply == nullptr)
        return;
    mRefused = true;
    Abort();
}

int FileDownloader::Status() const
{
    return mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// A refused body is read and dropped as it comes: the reply keeps none of it.
void FileDownloader::WriteAvailable()
{
    const QByteArray bytes = mReply->readAll();
    mWritten += bytes.size();
    if (!mRefused && Status() == 200 && mWritten <= mMaxBytes && mPartial.write(bytes) == bytes.size())
        return;
    mRefused = true;
    // Qt ends a reply of an HTTP error itself, with its error, once the page
    // has come; aborted before, that error comes after the abort's, and Qt
    // warns of a reply ended twice. Only a page larger than any error page is cut.
    if (Status() < 400 || mWritten > kErrorPageBytes)
        Abort();
}

void FileDownloader::Abort()
{
    if (mReply->isRunning())
        ks::CallIntoQt([this] { mReply->abort(); });
}

void FileDownloader::fileDownloaded(QNetworkReply* reply)
{
    if (reply != mReply)
        return;
    if (!mRefused && reply->error() == QNetworkReply::NoError)
        WriteAvailable();
    const bool complete =
        !mRefused && reply->error() == QNetworkReply::NoError && Status() == 200 && mWritten > 0;
    mReply = nullptr;
    reply->deleteLater();
    if (!complete || !mPartial.flush()) {
        mPartial.remove();
        End();
        return;
    }
    mPartial.close();
    StartCheck();
}

void FileDownloader::StartCheck()
{
    mCheck = std::make_shared<PendingCheck>();
    mCheck->receiver = this;
    mCheck->path = mPartial.fileName();
    {
        const std::lock_guard<std::mutex> lock(Queue().mutex);
        Queue().checks.push_back(mCheck);
    }
    QThreadPool::globalInstance()->start(&FileDownloader::RunQueuedCheck);
}

void FileDownloader::CheckAnswered()
{
    // A cancel after the answer was posted has ended the download already.
    if (mCheck == nullptr)
        return;
    bool valid = false;
    {
        const std::lock_guard<std::mutex> lock(mCheck->mutex);
        valid = mCheck->valid;
    }
    DropCheck();
    mSucceeded = valid && !QFile::exists(mTargetPath) && RemoveStaleCompanions(mTargetPath)
        && QFile::rename(mPartial.fileName(), mTargetPath);
    if (!mSucceeded)
        mPartial.remove();
    End();
}

void FileDownloader::DropCheck()
{
    const std::shared_ptr<PendingCheck> check = std::move(mCheck);
    const std::lock_guard<std::mutex> lock(check->mutex);
    check->receiver = nullptr;
}

void FileDownloader::End()
{
    mPartial.close();
    emit downloaded();
}

} // namespace lxe
