/*
 * Fetches one JSON notification document and decides whether it offers a newer version than the
 * running build. checkForUpdates caps the reply's size while it downloads and, when the reply
 * finishes, hands it to updateDownloaded, which checks status and size and parses the object.
 * processObject then stores the offered version and link and reports through the callback given at
 * construction. Either that callback or the failure branch emits updateAvailable, once per
 * finished reply.
 */
#include "source/Update/UpdateChecker.h"

#include "source/Update/UpdateCheckerPrivate.h"
#include "source/Version.h"

#include "Base/CallIntoQt.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>

#include <algorithm>

namespace {

// Passed to setTransferTimeout: a transfer that stays idle for 15 seconds is aborted and ends in
// the failure branch.
constexpr int kTimeoutMs = 15000;
// The document names a version and a link; anything near this size is not one.
constexpr qint64 kMaxBodyBytes = 64 * 1024;
// Only the first three fields count; nine digits keep a field below the int maximum, 999999999
// against 2147483647.
constexpr int kVersionFields = 3;
constexpr int kMaxFieldDigits = 9;

QUrl NotificationUrl()
{
    return QUrl(QStringLiteral("https://" KS_UPDATE_HOST "/kestravo/Velmora/files/notifications.json"),
                QUrl::TolerantMode);
}

// Plain ASCII digits only, so signs, spaces and the empty middle field of "1..2" fail before toInt
// runs.
bool IsVersionField(const QString& field)
{
    return !field.isEmpty() && field.size() <= kMaxFieldDigits
        && std::all_of(field.begin(), field.end(), [](QChar c) { return c >= '0' && c <= '9'; });
}

} // namespace

// ---- UpdateChecker

UpdateChecker::UpdateChecker(QObject* parent)
    : UpdateChecker(NotificationUrl(), QSslConfiguration::defaultConfiguration(), kTimeoutMs, parent)
{
}

UpdateChecker::UpdateChecker(const QUrl& notificationUrl, const QSslConfiguration& tls, int timeoutMs,
                             QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(notificationUrl, tls, timeoutMs, [this](bool available) {
          emit updateAvailable(available);
      }))
{
}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::checkForUpdates()
{
    QNetworkReply* reply = d->Get();
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        // Aborting finishes the reply with an error, so an oversize body leaves through the
        // failure branch; checking total catches a declared size early.
        if (received > kMaxBodyBytes || total > kMaxBodyBytes)
            reply->abort();
    });
    // One answer per request: a failed reply is not evaluated, so it says false once.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // False only when nothing was evaluated; otherwise updateAvailable has already been
        // emitted through the callback.
        if (!d->updateDownloaded(reply)) {
            emit checkFailed(reply->error() != QNetworkReply::NoError
                                 ? reply->errorString()
                                 : tr("the notification document could not be read"));
            emit updateAvailable(false);
        }
        reply->deleteLater();
    });
}

const QString& UpdateChecker::getCurrentVersionString() const
{
    return d->mCurrentVersion;
}

const QString& UpdateChecker::getUpdateVersionString() const
{
    return d->mUpdateVersion;
}

const QString& UpdateChecker::getUpdateLinkUrlString() const
{
    return d->mLink;
}

bool UpdateChecker::IsSafeLink(const QUrl& link)
{
    return link.isValid() && !link.isRelative() && link.scheme() == QLatin1String("https")
        && !link.host().isEmpty() && link.userInfo().isEmpty();
}

// ---- UpdateChecker::Private

UpdateChecker::Private::Private(QUrl url, QSslConfiguration tls, int timeoutMs,
                                std::function<void(bool)> callback)
    : mCallback(std::move(callback)), mUrl(std::move(url)), mTls(std::move(tls)), mTimeoutMs(timeoutMs)
{
}

// The request is made in one call and kept in this frame; the second call fills it by reference
// and sends it.
QNetworkReply* UpdateChecker::Private::Get()
{
    // Held here, outside the barrier that fills and sends it (Base/CallIntoQt.h).
    QNetworkRequest request = ks::CallIntoQtAlone([this] { return QNetworkRequest(mUrl); });
    return ks::CallIntoQtAlone([&] {
        request.setSslConfiguration(mTls);
        request.setTransferTimeout(mTimeoutMs);
        return mNetwork.get(request);
    });
}

bool UpdateChecker::Private::updateDownloaded(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200)
        return false;
    // Reading one byte past the limit tells a body of exactly 65536 bytes from a longer one.
    const QByteArray body = reply->read(kMaxBodyBytes + 1);
    if (body.size() > kMaxBodyBytes)
        return false;
    qDebug().noquote() << QString::fromUtf8(body);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isNull() || !document.isObject())
        return false;
    return processObject(document.object());
}

bool UpdateChecker::Private::processObject(const QJsonObject& object)
{
    const QJsonValue desktop = object.value(QLatin1String("desktopVersion"));
    if (!desktop.isObject())
        return false;
    const QJsonObject release = desktop.toObject();
    mUpdateVersion = release.value(QLatin1String("versionNumber")).toString();
    const QString link = release.value(QLatin1String("linkMac")).toString();
    // A missing, malformed or refused link leaves mLink empty.
    mLink = IsSafeLink(QUrl(link, QUrl::StrictMode)) ? link : QString();
    qDebug().noquote().nospace() << "Notification Data: " << mUpdateVersion << " " << link;
    // Reached even when a version can't be parsed, which gives false; the document was still read,
    // so true is returned.
    mCallback(updateAvailable(mUpdateVersion));
    return true;
}

bool UpdateChecker::Private::updateAvailable(const QString& published)
{
    mCurrentVersion = QString::fromStdString(velmora_version::getVersionString());
    int current[kVersionFields];
    int offered[kVersionFields];
    if (!fromVersionQString(mCurrentVersion, current) || !fromVersionQString(published, offered))
        return false;
    return std::lexicographical_compare(current, current + kVersionFields, offered, offered + kVersionFields);
}

bool UpdateChecker::Private::fromVersionQString(const QString& text, int* numbers)
{
    const QStringList fields = text.split(QLatin1Char('.'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (fields.size() < kVersionFields)
        return false;
    for (int i = 0; i < kVersionFields; ++i) {
        if (!IsVersionField(fields[i]))
            return false;
        numbers[i] = fields[i].toInt(nullptr, 10);
    }
    return true;
}
