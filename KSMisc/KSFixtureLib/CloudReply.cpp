/*
 * Watches fixture server replies while they run and turns a finished one into a CloudReply, then
 * reads its JSON and numbers. A CloudReplyWatch is made a child of its reply, so it lives and dies
 * with it: its single-shot timer aborts a reply that goes silent, and its size check either aborts
 * a reply that outgrows the cap or, when skimming, drains the body into a kept head and tail.
 * ReadCloudReply finds the watch among the reply's direct children and reads its flags before the
 * reply's own error, because each abort otherwise looks like a plain network error. The text is
 * then checked for its count of values before jsonxx parses it, and numbers are read either
 * strictly or like atoi.
 */
#include "KSFixtureLib/CloudReply.h"

#include "Base/CallIntoQt.h"
#include "KSFixtureLib/QtText.h"

#include <QNetworkReply>
#include <QString>
#include <QTimer>

#include <algorithm>

namespace lxe {

CloudReplyWatch* CloudReplyWatch::Attach(QNetworkReply* reply, const CloudRequestOptions& options)
{
    auto* watch = new CloudReplyWatch(reply, options.maxReplyBytes);
    // Restart later calls start() with no argument, which reuses this interval, so every progress
    // signal grants the full timeoutMs again.
    watch->mTimer->start(options.timeoutMs);
    return watch;
}

CloudReplyWatch* CloudReplyWatch::AttachSkimming(QNetworkReply* reply, const CloudRequestOptions& options)
{
    CloudReplyWatch* watch = Attach(reply, options);
    watch->mSkimming = true;
    return watch;
}

CloudReplyWatch::CloudReplyWatch(QNetworkReply* reply, qint64 maxBytes)
    : QObject(reply), mReply(reply), mTimer(new QTimer(this)), mMaxBytes(maxBytes)
{
    mTimer->setSingleShot(true);
    connect(mTimer, &QTimer::timeout, this, &CloudReplyWatch::Expire);
    connect(reply, &QNetworkReply::metaDataChanged, this, &CloudReplyWatch::CheckSize);
    connect(reply, &QNetworkReply::readyRead, this, &CloudReplyWatch::CheckSize);
    connect(reply, &QNetworkReply::finished, mTimer, &QTimer::stop);
    // The limit is on silence, not on the whole transfer: a slow link that
    // keeps moving bytes is not cut off.
    connect(reply, &QNetworkReply::downloadProgress, this, &CloudReplyWatch::Restart);
    connect(reply, &QNetworkReply::uploadProgress, this, &CloudReplyWatch::Restart);
}

void CloudReplyWatch::Restart()
{
    // Only while active: once finished has stopped the timer, a late progress signal must not arm
    // it again, or Expire would abort a reply that has already ended.
    if (mTimer->isActive())
        mTimer->start();
}

void CloudReplyWatch::CheckSize()
{
    if (mSkimming) {
        Skim();
        return;
    }
    // A Content-Length above the cap aborts the reply at its head, before the body comes; the
    // bytesAvailable test catches a body with no header or a wrong one.
    const QVariant announced = mReply->header(QNetworkRequest::ContentLengthHeader);
    if (mReply->bytesAvailable() <= mMaxBytes
        && (!announced.isValid() || announced.toLongLong() <= mMaxBytes))
        return;
    // The flag is set before the abort is asked for, so ReadCloudReply reports the reply as too
    // large rather than by the abort's error.
    mTooLarge = true;
    ks::CallIntoQt([this] { mReply->abort(); });
}

// Whole while within the cap, then only the ends.
void CloudReplyWatch::Skim()
{
    // Reading everything on each signal keeps no more than one chunk buffered in the reply while
    // skimming.
    QByteArray bytes = mReply->readAll();
    mSkimmedBytes += bytes.size();
    if (mSkimmedBytes <= mMaxBytes) {
        mHead += bytes;
        return;
    }
    // Example with kSkimBytes 65536 and a cap of 200000: the head holds 180000 bytes and 40000
    // more arrive, 220000 in all. The head's last 114464 bytes go in front of the new ones, the
    // head keeps 65536, toHead is 0, and the tail keeps only the last 65536 of the 154464.
    if (mHead.size() > kSkimBytes) {
        bytes.prepend(mHead.mid(kSkimBytes));
        mHead.truncate(kSkimBytes);
    }
    const int toHead = std::min(kSkimBytes - static_cast<int>(mHead.size()), static_cast<int>(bytes.size()));
    mHead += bytes.left(toHead);
    mTail += bytes.mid(toHead);
    if (mTail.size() > kSkimBytes)
        mTail = mTail.right(kSkimBytes);
}

QByteArray CloudReplyWatch::Skimmed()
{
    // Drains what arrived after the last readyRead, so the kept ends include the body's real end.
    Skim();
    return mHead + mTail;
}

void CloudReplyWatch::Expire()
{
    // As with the size flag, it is set first so the reply reads as timed out, with httpStatus left
    // at 0.
    mTimedOut = true;
    ks::CallIntoQt([this] { mReply->abort(); });
}

namespace {

CloudReply Failed(const QString& why)
{
    CloudReply result;
    result.failure = why;
    return result;
}

} // namespace

CloudReply ReadCloudReply(QNetworkReply* reply)
{
    if (reply == nullptr)
        return Failed(QStringLiteral("no reply"));
    CloudReplyWatch* watch = reply->findChild<CloudReplyWatch*>(QString(), Qt::FindDirectChildrenOnly);
    if (watch != nullptr && watch->TooLarge()) {
        CloudReply result = Failed(QStringLiteral("reply too large"));
        result.status = CloudReplyStatus::TooLarge;
        return result;
    }
    if (watch != nullptr && watch->TimedOut())
        return Failed(QStringLiteral("timed out"));
    // The status is 0 when no HTTP head came; a 3xx is refused like any other non-2xx status.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        CloudReply result =
            Failed(reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                            : QStringLiteral("HTTP status %1").arg(status));
        result.httpStatus = status;
        return result;
    }
    if (watch != nullptr && watch->Skimming()) {
        CloudReply result;
        result.status = CloudReplyStatus::Skimmed;
        result.text = watch->Skimmed().toStdString();
        result.bodyBytes = watch->SkimmedBytes();
        // When the body was kept whole it is cut at its first NUL like an answered one; otherwise
        // cut marks the head and tail boundary, set only when bytes were dropped.
        if (watch->SkimmedWhole())
            result.text.resize(std::min(result.text.size(), result.text.find('\0')));
        else if (result.bodyBytes > static_cast<qint64>(result.text.size()))
            result.cut = static_cast<std::size_t>(watch->SkimmedHeadBytes());
        return result;
    }
    // Read straight into the text, so the body is held once.
    CloudReply result;
    result.status = CloudReplyStatus::Answered;
    // A negative bytesAvailable or a read returning -1 leaves the text empty instead of a bad
    // size.
    result.text.resize(static_cast<std::size_t>(std::max<qint64>(0, reply->bytesAvailable())));
    const qint64 got = reply->read(result.text.data(), static_cast<qint64>(result.text.size()));
    result.text.resize(static_cast<std::size_t>(std::max<qint64>(0, got)));
    // With no NUL, find returns npos and the min keeps the whole text.
    result.text.resize(std::min(result.text.size(), result.text.find('\0')));
    return result;
}

// A real reply holds at most a batch of records of a dozen members each, so
// a text with far more JSON values is refused before a tree is built for it:
// what the parse holds stays near the text's own size.
bool ParseCloudObject(const std::string& text, jsonxx::Object& object)
{
    std::size_t values = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        // Quotes inside strings are not counted. For "a\"b" the backslash sets escaped, so the
        // next quote keeps inString true and clears escaped; only the final quote ends the string.
        if (inString) {
            inString = escaped || c != '"';
            escaped = !escaped && c == '\\';
        } else if (c == '"') {
            inString = true;
        } else if (c == ',' || c == ':' || c == '[' || c == '{') {
            if (++values > kMaxCloudReplyValues)
                return false;
        }
    }
    return object.parse(text);
}

const jsonxx::Array* ReadCloudBatch(const std::string& text, jsonxx::Object& object)
{
    if (!ParseCloudObject(text, object) || !object.has<jsonxx::Array>("data"))
        return nullptr;
    return &object.get<jsonxx::Array>("data");
}

CAF::String CloudText(const std::string& utf8)
{
    return FromQString(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
}

bool HasErrorMarker(const std::string& text)
{
    return text.find("ERROR") != std::string::npos;
}

std::string UnreadReason(const CloudReply& reply)
{
    if (reply.status != CloudReplyStatus::Answered)
        return reply.failure.toStdString();
    return HasErrorMarker(reply.text) ? "the server refused" : "an unexpected answer";
}

bool ParseCloudNumber(const std::string& text, quint32 max, quint32& value)
{
    // Ten digits at most cannot overflow the 64-bit sum, and every quint32 max fits within them.
    if (text.empty() || text.size() > 10)
        return false;
    quint64 number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<quint64>(c - '0');
    }
    if (number > max)
        return false;
    value = static_cast<quint32>(number);
    return true;
}

bool ReadCloudNumber(const jsonxx::Object& object, const char* key, quint32 max, quint32& value)
{
    return object.has<jsonxx::String>(key) && ParseCloudNumber(object.get<jsonxx::String>(key), max, value);
}

qint64 LenientCloudNumber(const jsonxx::Object& object, const char* key)
{
    if (!object.has<jsonxx::String>(key))
        return 0;
    const std::string& text = object.get<jsonxx::String>(key);
    size_t at = text.find_first_not_of(" \t\n\r\f\v");
    if (at == std::string::npos)
        return 0;
    const bool negative = text[at] == '-';
    if (text[at] == '-' || text[at] == '+')
        ++at;
    quint64 number = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        number = number * 10 + static_cast<quint64>(text[at] - '0');
    // A run of more than 19 digits wraps in the unsigned sum rather than overflowing; the mask
    // makes it non-negative before the sign is applied, so "-12abc" gives -12.
    const auto value = static_cast<qint64>(number & 0x7fffffffffffffffULL);
    return negative ? -value : value;
}

} // namespace lxe
