#pragma once

// A network reply that reads out a body held in memory, for the targets that
// hand bytes to code reading replies.

#include <QNetworkReply>

#include <algorithm>
#include <cstring>
#include <utility>

namespace fuzzing {

class BodyReply : public QNetworkReply {
public:
    explicit BodyReply(QByteArray body, QObject* parent = nullptr)
        : QNetworkReply(parent), mBody(std::move(body))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return mBody.size() - mRead + QIODevice::bytesAvailable(); }
    qint64 BodySize() const { return mBody.size(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 count = std::min<qint64>(max, mBody.size() - mRead);
        std::memcpy(data, mBody.constData() + mRead, static_cast<std::size_t>(count));
        mRead += count;
        return count;
    }

private:
    QByteArray mBody;
    qint64 mRead = 0;
};

} // namespace fuzzing
