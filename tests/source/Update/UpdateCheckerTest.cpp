// The update check against a real HTTPS server on 127.0.0.1 that serves the
// notification document, with the client trusting the test CA alone.

#include "source/Update/UpdateChecker.h"
#include "source/Update/SoftwareUpdateDialog.h"

#include "Support/HttpsTestServer.h"
#include "Support/TestPki.h"
#include "tests/source/Update/LinkCatcher.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ks::test::Fault;
using ks::test::HttpRequest;
using ks::test::HttpResponse;
using ks::test::HttpsTestServer;
using ks::test::TestPki;

const QByteArray kPath = "/kestravo/Velmora/files/notifications.json";

QByteArray Notification(const QByteArray& version, const QByteArray& link = "https://example.com/velmora")
{
    return R"({"desktopVersion": {"versionNumber": ")" + version + R"(", "linkMac": ")" + link + R"("}})";
}

// Serves one body at the notification path, and 404 elsewhere.
class NotificationServer {
public:
    explicit NotificationServer(QByteArray body)
        : mServer([body](const HttpRequest& request) {
              return request.path == kPath ? HttpResponse{200, body, {}} : HttpResponse{404, {}, {}};
          })
    {
    }

    QUrl Url() const { return QUrl(mServer.BaseUrl() + kPath.mid(1)); }
    HttpsTestServer& Server() { return mServer; }

private:
    HttpsTestServer mServer;
};

// Every value the checker emits for one check: it waits for the first and
// then a little longer, so that a second answer would be seen.
std::vector<bool> Answers(UpdateChecker& checker)
{
    QSignalSpy spy(&checker, &UpdateChecker::updateAvailable);
    checker.checkForUpdates();
    EXPECT_TRUE(spy.count() > 0 || spy.wait(60000));
    QTest::qWait(150);
    std::vector<bool> answers;
    for (const QList<QVariant>& arguments : spy)
        answers.push_back(arguments.at(0).toBool());
    return answers;
}

std::vector<bool> AnswersFor(const QByteArray& body)
{
    NotificationServer server(body);
    UpdateChecker checker(server.Url(), TestPki::Get().ClientConfiguration(), 5000, nullptr);
    return Answers(checker);
}

using Answer = std::vector<bool>;
const Answer kYes{true};
const Answer kNo{false};

TEST(UpdateCheckerTest, PublishedVersionsAgainstTheRunningOne)
{
    struct Case {
        const char* version;
        Answer want;
    };
    const Case kCases[] = {
        {"0.1.0", kNo},
        {"0.1.0.999", kNo},
        {"0.1.1", kYes},
        {"0.2.0", kYes},
        {"1.0.0", kYes},
        {"0.0.9", kNo},
        {"0.0.5", kNo},
        {"0.2", kNo},
        {"0..1", kNo},
        {"0.1.+1", kNo},
        {"0.1.1a", kNo},
        {"0.1. 1", kNo},
        {"0.1.1000000000", kNo},
        {"0.1.999999999", kYes},
        {"", kNo},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(AnswersFor(Notification(c.version)), c.want);
    }
}

TEST(UpdateCheckerTest, DocumentsThatNameNoRelease)
{
    struct Case {
        const char* name;
        QByteArray body;
    };
    const Case kCases[] = {
        {"not JSON", "<html>maintenance</html>"},
        {"empty", ""},
        {"an array", "[1, 2]"},
        {"no release", R"({"mobileVersion": {"versionNumber": "9.9.9"}})"},
        {"a release that is no object", R"({"desktopVersion": "9.9.9"})"},
        {"a version that is no text", R"({"desktopVersion": {"versionNumber": 9}})"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnswersFor(c.body), kNo);
    }
}

TEST(UpdateCheckerTest, AFailedRequestAnswersFalseOnceAndIsNotRead)
{
    NotificationServer server(Notification("9.0.0"));
    UpdateChecker checker(server.Url(), TestPki::Get().ClientConfiguration(), 5000, nullptr);
    server.Server().AddFault(kPath, Fault::Status(404));
    EXPECT_EQ(Answers(checker), kNo);
    EXPECT_TRUE(checker.getUpdateVersionString().isEmpty());

    server.Server().AddFault(kPath, Fault::Status(500));
    EXPECT_EQ(Answers(checker), kNo);
    server.Server().AddFault(kPath, Fault::CloseMidBody());
    EXPECT_EQ(Answers(checker), kNo);
    EXPECT_TRUE(checker.getUpdateVersionString().isEmpty());
}

TEST(UpdateCheckerTest, AnUntrustedServerIsNotAsked)
{
    NotificationServer server(Notification("9.0.0"));
    UpdateChecker checker(server.Url(), QSslConfiguration::defaultConfiguration(), 5000, nullptr);
    EXPECT_EQ(Answers(checker), kNo);
    EXPECT_TRUE(checker.getUpdateVersionString().isEmpty());
}

TEST(UpdateCheckerTest, AServerThatNeverAnswersTimesOut)
{
    NotificationServer server(Notification("9.0.0"));
    server.Server().AddFault(kPath, Fault::NoAnswer());
    UpdateChecker checker(server.Url(), TestPki::Get().ClientConfiguration(), 300, nullptr);
    // The server never answers: only the timeout gives the answer.
    EXPECT_EQ(Answers(checker), kNo);
}

TEST(UpdateCheckerTest, AnOversizedBodyIsRefused)
{
    const QByteArray padding(200 * 1024, ' ');
    EXPECT_EQ(AnswersFor(Notification("9.0.0") + padding), kNo);
}

TEST(UpdateCheckerTest, OnlyAnAbsoluteHttpsLinkWithoutUserIsKept)
{
    struct Case {
        const char* name;
        QByteArray link;
        QString kept;
    };
    const Case kCases[] = {
        {"https", "https://example.com/velmora?a=1&b=2", "https://example.com/velmora?a=1&b=2"},
        {"http", "http://example.com/velmora", ""},
        {"file", "file:///etc/passwd", ""},
        {"javascript", "javascript:alert(1)", ""},
        {"relative", "/velmora", ""},
        {"user information", "https://user:secret@example.com/", ""},
        {"no host", "https:///velmora", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        NotificationServer server(Notification("0.2.0", c.link));
        UpdateChecker checker(server.Url(), TestPki::Get().ClientConfiguration(), 5000, nullptr);
        EXPECT_EQ(Answers(checker), kYes);
        EXPECT_EQ(checker.getUpdateLinkUrlString(), c.kept);
    }
}

QLabel* Label(SoftwareUpdateDialog& dialog, const char* name)
{
    QLabel* label = dialog.findChild<QLabel*>(name);
    EXPECT_NE(label, nullptr) << name;
    return label;
}

TEST(SoftwareUpdateDialogTest, ShowsTheRunningVersionAndTheLinkToTheNewOne)
{
    NotificationServer server(Notification("0.2.0", "https://example.com/d?a=1&b=2"));
    UpdateChecker checker(server.Url(), TestPki::Get().ClientConfiguration(), 5000, nullptr);
    ASSERT_EQ(Answers(checker), kYes);
    SoftwareUpdateDialog dialog(&checker, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Software Update");
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(Label(dialog, "versionLabel")->text(), "v 0.1.0.428");
    const QString link = Label(dialog, "updateVersionLabel")->text();
    EXPECT_TRUE(link.contains(R"(<a href="https://example.com/d?a=1&amp;b=2">)")) << link.toStdString();
    EXPECT_TRUE(link.contains(R"(color:#007af4;">0.2.0</span>)")) << link.toStdString();
    dialog.findChild<QAbstractButton*>("closeButton")->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(SoftwareUpdateDialogTest, MarkupFromTheServerIsShownAsText)
{
    NotificationServer server(Notification(R"(0.2.0<img src=x>)", R"(https://example.com/\"><b>x</b>)"));
    UpdateChecker checker(server.Url(), TestPki::Get().ClientConfiguration(), 5000, nullptr);
    ASSERT_EQ(Answers(checker), kNo);
    SoftwareUpdateDialog dialog(&checker, nullptr);
    dialog.refreshUpdateData();
    const QString text = Label(dialog, "updateVersionLabel")->text();
    EXPECT_FALSE(text.contains("<img")) << text.toStdString();
    EXPECT_FALSE(text.contains("<b>")) << text.toStdString();
    EXPECT_TRUE(text.contains("0.2.0&lt;img src=x&gt;")) << text.toStdString();
}

TEST(SoftwareUpdateDialogTest, OnlySafeLinksAreOpened)
{
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    QDesktopServices::setUrlHandler("http", &catcher, "Open");
    UpdateChecker checker(nullptr);
    SoftwareUpdateDialog dialog(&checker, nullptr);
    QLabel* label = Label(dialog, "updateVersionLabel");
    EXPECT_FALSE(label->openExternalLinks());
    for (const char* link : {"file:///etc/passwd", "http://example.com/", "https://u:p@example.com/"})
        emit label->linkActivated(link);
    emit label->linkActivated("https://example.com/velmora");
    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl("https://example.com/velmora")}));
    for (const char* scheme : {"https", "file", "http"})
        QDesktopServices::unsetUrlHandler(scheme);
}

} // namespace
