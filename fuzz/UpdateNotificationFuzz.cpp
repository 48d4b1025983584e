// Arbitrary bytes as the body of the update notification, read as the update
// check reads a finished reply: the version it offers is compared with the
// running one, and only a safe link is kept. A read document answers exactly
// once; nothing may crash, leak or throw.

#include "BodyReply.h"
#include "FuzzFramework.h"
#include "source/Update/UpdateCheckerPrivate.h"

#include <QCoreApplication>
#include <QSslConfiguration>

#include <cstdint>
#include <utility>

namespace {

// A finished reply of status 200 with the given body.
class NotificationReply : public fuzzing::BodyReply {
public:
    explicit NotificationReply(QByteArray body) : BodyReply(std::move(body))
    {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setFinished(true);
    }

    void abort() override {}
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
