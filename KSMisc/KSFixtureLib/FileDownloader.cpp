#include "KSFixtureLib/FileDownloader.h"

#include "KSFixtureLib/PrebuiltCacheCheck.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace lxe {

FileDownloader::FileDownloader(QObject* parent) : QObject(parent)
{
    connect(&mManager, &QNetworkAccessManager::finished, this, &FileDownloader::fileDownloaded);
}

FileDownloader::~FileDownloader()
{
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
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(mSsl);
    mReply = mManager.get(request);
    connect(mReply, &QNetworkReply::readyRead, this, &FileDownloader::WriteAvailable);
}

void FileDownloader::cancel()
{
    if (mReply == nullptr)
        return;
    mRefused = true;
    mReply->abort();
}

bool FileDownloader::StatusIsOk() const
{
    return mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

void FileDownloader::WriteAvailable()
{
    if (mRefused)
        return;
    const QByteArray bytes = mReply->readAll();
    mWritten += bytes.size();
    if (!StatusIsOk() || mWritten > mMaxBytes || mPartial.write(bytes) != bytes.size()) {
        mRefused = true;
        mReply->abort();
    }
}

void FileDownloader::fileDownloaded(QNetworkReply* reply)
{
    if (reply != mReply)
        return;
    if (!mRefused && reply->error() == QNetworkReply::NoError)
        WriteAvailable();
    const bool complete =
        !mRefused && reply->error() == QNetworkReply::NoError && StatusIsOk() && mWritten > 0;
    mReply = nullptr;
    reply->deleteLater();
    mSucceeded = complete && Install();
    if (!mSucceeded)
        mPartial.remove();
    End();
}

bool FileDownloader::Install()
{
    if (!mPartial.flush())
        return false;
    mPartial.close();
    return IsValidPrebuiltCache(mPartial.fileName()) && !QFile::exists(mTargetPath)
        && QFile::rename(mPartial.fileName(), mTargetPath);
}

void FileDownloader::End()
{
    mPartial.close();
    emit downloaded();
}

} // namespace lxe
