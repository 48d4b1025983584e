#pragma once

// Reading what a fixture server answered. A reply is watched while it runs:
// it is aborted when no bytes have moved for its time limit or its body
// outgrows the cap. A
// finished reply is a network failure when it reports an error, was aborted,
// or has a status other than 2xx (redirects are not followed); otherwise its
// body is the text up to the first zero byte. Numbers in the JSON replies are
// decimal strings, read strictly; texts are UTF-8, taken with replacement.

#include "KSFixtureLib/CloudRequestOptions.h"

#include "CAF/String/CAFString.h"
#include "json++/jsonxx.h"

#include <QObject>
#include <QtGlobal>

#include <cstddef>
#include <string>

class QNetworkReply;
class QTimer;

namespace lxe {

class CloudReplyWatch : public QObject {
    Q_OBJECT
public:
    // Becomes a child of the reply and starts its time limit, which every
    // received or sent byte starts again.
    static CloudReplyWatch* Attach(QNetworkReply* reply, const CloudRequestOptions& options);
    // The same without the size cap: the body is read as it comes, kept whole
    // while within the cap and then only its first and last kSkimBytes, for
    // a reply that may be too large to hold.
    static CloudReplyWatch* AttachSkimming(QNetworkReply* reply, const CloudRequestOptions& options);
    static constexpr int kSkimBytes = 64 * 1024;

    bool TimedOut() const { return mTimedOut; }
    bool TooLarge() const { return mTooLarge; }
    bool Skimming() const { return mSkimming; }
    // Reads what has arrived; the kept ends of the body.
    QByteArray Skimmed();
    qint64 SkimmedBytes() const { return mSkimmedBytes; }
    // Whether what is kept is the whole body.
    bool SkimmedWhole() const { return mSkimmedBytes <= mMaxBytes; }
    // How much of the kept text is the body's first bytes.
    qint64 SkimmedHeadBytes() const { return mHead.size(); }

private:
    CloudReplyWatch(QNetworkReply* reply, qint64 maxBytes);
    void CheckSize();
    void Skim();
    void Restart();
    void Expire();

    QNetworkReply* mReply;
    QTimer* mTimer;
    qint64 mMaxBytes;
    bool mTimedOut = false;
    bool mTooLarge = false;
    bool mSkimming = false;
    QByteArray mHead;
    QByteArray mTail;
    qint64 mSkimmedBytes = 0;
};

enum class CloudReplyStatus { NetworkFailure, TooLarge, Answered, Skimmed };

struct CloudReply {
    CloudReplyStatus status = CloudReplyStatus::NetworkFailure;
    std::string text; // when answered; when skimmed, the kept ends of the body
    QString failure; // why it failed, without the URL
    // The HTTP status of a failure the server answered (an error status, a
    // body cut short); 0 when nothing was answered (a time-out, a connection
    // refused or broken before the answer's head).
    int httpStatus = 0;
    qint64 bodyBytes = 0; // when skimmed, the size of the whole body
    // When skimmed and not kept whole: where in the text the body's kept
    // start ends and its kept end begins; what lay between was not kept.
    std::size_t cut = std::string::npos;

    // Nothing was answered: the server may be out of reach.
    bool Unanswered() const { return status == CloudReplyStatus::NetworkFailure && httpStatus == 0; }
};

// Reads a finished reply (null counts as a network failure).
CloudReply ReadCloudReply(QNetworkReply* reply);

// Far more JSON values than any real reply holds.
constexpr std::size_t kMaxCloudReplyValues = 16384;

// The text as one JSON object, refused unparsed when it holds more values
// than kMaxCloudReplyValues.
bool ParseCloudObject(const std::string& text, jsonxx::Object& object);

// The "data" array of a batch reply parsed into the object; null when the
// text is no JSON object with one. Every batch reply is read so: one that
// reads is judged by its keys, whatever its names hold.
const jsonxx::Array* ReadCloudBatch(const std::string& text, jsonxx::Object& object);

// The refusal marker of the protocol: "ERROR" anywhere, case-sensitive. It
// names why a reply that does not read failed, never refuses one that does.
bool HasErrorMarker(const std::string& text);

// Why a reply did not read as a batch, for the trace: its failure, a
// refusal, or an unexpected answer.
std::string UnreadReason(const CloudReply& reply);

// UTF-8 from a server; what does not decode becomes U+FFFD, and the text
// ends at a NUL (\u0000 in a JSON string), which a framework string cannot hold.
CAF::String CloudText(const std::string& utf8);

// A decimal number of digits only, at most max; no sign, blank or other text.
bool ParseCloudNumber(const std::string& text, quint32 max, quint32& value);

// The leading decimal digits of the member's text, after an optional sign,
// like atoi but without overflow; 0 when it has none or is no string. The
// number is 64-bit so that a flag word keeps its low 32 bits.
qint64 LenientCloudNumber(const jsonxx::Object& object, const char* key);

// The member key as a string holding such a number.
bool ReadCloudNumber(const jsonxx::Object& object, const char* key, quint32 max, quint32& value);

} // namespace lxe
