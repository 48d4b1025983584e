// Arbitrary bytes as the body of the update notification, read as the update
// check reads a finished reply: the version it offers is compared with the
// running one, and only a safe link is kept. A read document answers exactly
// once; nothing may crash, leak or throw.

#include "FuzzFramework.h"
#include "source/Update/UpdateCheckerPrivate.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// A finished reply of status 200 with the given body.
class NotificationReply : public QNetworkReply {
public:
    explicit NotificationReply(QByteArray body) : mBody(std::move(body))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setFinished(true);
    }

    void abort() override {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return mBody.size() - mRead + QIODevice::bytesAvailable(); }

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

void StartNotificationApplication()
{
    static int argc = 1;
    static char name[] = "update_notification_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* const application = new QCoreApplication(argc, argv);
    (void)application;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    StartNotificationApplication();
    int answers = 0;
    UpdateChecker::Private checker(QUrl(QStringLiteral("https://fuzz.invalid/notifications.json")),
                                   QSslConfiguration(),
                                   1000,
                                   [&answers](bool) { ++answers; });
    NotificationReply reply(QByteArray(reinterpret_cast<char const*>(data), int(size)));
    const bool read = checker.updateDownloaded(&reply);
    fuzzing::Check(answers == (read ? 1 : 0));
    fuzzing::Check(checker.mLink.isEmpty() || UpdateChecker::IsSafeLink(QUrl(checker.mLink, QUrl::StrictMode)));
    return 0;
}
